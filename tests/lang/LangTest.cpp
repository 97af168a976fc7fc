#include "lang/KwLang.h"
#include "platform/classes/PropertyTable.h"
#include "platform/core/Exceptions.h"

#include "TestSupport.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace kw;

namespace {

const char* const languageCodes[LanguageCount] = {"en", "ru", "uk", "de", "fr", "es"};

// One language's source file as ident → text, with the problems found while reading it.
struct SourceBlock {
    std::map<int, QString> texts;
    QStringList problems;
};

SourceBlock readSource(int language) {
    SourceBlock block;
    const QString path = test::sourcePath(
        QStringLiteral("kwreport/lang/strings/%1.txt").arg(QLatin1String(languageCodes[language])));
    const QByteArray bytes = test::readFile(path);
    if (bytes.isEmpty())
        block.problems << QStringLiteral("cannot read ") + path;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        block.problems << QStringLiteral("byte-order mark");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString content = decoder(bytes);
    if (decoder.hasError())
        block.problems << QStringLiteral("not UTF-8");
    int lineNo = 0;
    for (const QString& line : content.split(QLatin1Char('\n'))) {
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        static const QRegularExpression entry(QStringLiteral("^(\\d{4})\\t([^\\t\\r]+)$"));
        const auto match = entry.match(line);
        if (!match.hasMatch()) {
            block.problems << QStringLiteral("line %1 malformed").arg(lineNo);
            continue;
        }
        const int ident = match.captured(1).toInt();
        if (!block.texts.emplace(ident, match.captured(2)).second)
            block.problems << QStringLiteral("ident %1 twice").arg(ident);
    }
    return block;
}

const SourceBlock& source(int language) {
    static std::map<int, SourceBlock> cache;
    auto it = cache.find(language);
    if (it == cache.end())
        it = cache.emplace(language, readSource(language)).first;
    return it->second;
}

// The accelerator letter of a text ('&' followed by a character other than '&'), or a null
// character when it has none.
QChar accelerator(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral("%[ds]"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// The windows whose texts carry accelerators, as ident ranges; the OK and Cancel buttons
// (1103, 1104) appear in each of these dialogs.
struct AcceleratorGroup {
    const char* name;
    std::vector<std::pair<int, int>> ranges;
};
const std::vector<AcceleratorGroup> acceleratorGroups = {
    {"element property dialogs", {{1090, 1299}}},
    {"designer options", {{1550, 1599}, {1103, 1104}}},
    {"report properties and page setup", {{1600, 1729}, {1103, 1104}}},
    {"report wizard", {{2100, 2149}, {1104, 1104}}},
};

} // namespace

// ---------------------------------------------------------------------------------------
// Lookup and fallback

struct LookupCase {
    TKwRLangID language;
    int ident;
    const char* expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << "language " << int(c.language) << " ident " << c.ident;
}

class LangLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(LangLookup, GivesOwnTextOrEnglishOrNothing) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(LoadLangString(c.language, c.ident), QString::fromUtf8(c.expected))
        << "language " << int(c.language) << " ident " << c.ident;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LangLookup,
    testing::Values(
        // Spanish has its own texts for the designer and the preview alike.
        LookupCase{lnSpanish, 1001, "Traer al frente"}, LookupCase{lnSpanish, 1828, "página n.º"},
        LookupCase{lnSpanish, 2077, "El conjunto de datos no está activo."},
        LookupCase{lnEnglish, 1001, "Bring To Front"}, LookupCase{lnRussian, 1828, "страница №"},
        LookupCase{lnGerman, 1104, "&Abbrechen"},
        LookupCase{lnFrench, 1002, "Mettre à l'arrière-plan"},
        LookupCase{lnUkrainian, 1486, "Видалити вибраний бенд групи?"},
        // Blanks and literal ampersands are part of the text.
        LookupCase{lnSpanish, 1104, "Cance&lar"},
        LookupCase{lnEnglish, 1096, " Object vertical position "},
        LookupCase{lnEnglish, 1582, "&Font && Color Toolbar"}, LookupCase{lnEnglish, 1830, "of "},
        LookupCase{lnEnglish, 1975, "Envelope #12 4 ¾ x 11"},
        LookupCase{lnEnglish, 1484, "To change group order use drag'n'drop to move an item"},
        LookupCase{lnEnglish, 2161,
                   "Enter page numbers and/or page ranges separated by commas. %sFor example, "
                   "1,3,5-12."},
        // Our own texts for the product title, the version line and the envelope #14 size.
        LookupCase{lnEnglish, 1080, "KwReport"}, LookupCase{lnEnglish, 1082, "Version 0.1"},
        LookupCase{lnEnglish, 1976, "Envelope #14 5 x 11 1/2 in"},
        LookupCase{lnGerman, 1976, "Umschlag #14 5 x 11 1/2 Zoll"},
        // No entry in any language.
        LookupCase{lnEnglish, 2099, ""}, LookupCase{lnRussian, 2099, ""},
        LookupCase{lnUkrainian, 2099, ""}, LookupCase{lnGerman, 2099, ""},
        LookupCase{lnFrench, 2099, ""}, LookupCase{lnSpanish, 2099, ""},
        // Idents outside the table never reach into another language's block: English
        // 3001 would be the id of Russian 1001.
        LookupCase{lnEnglish, 3001, ""}, LookupCase{lnRussian, 1000, ""},
        LookupCase{lnEnglish, 0, ""}, LookupCase{lnEnglish, -5, ""},
        // Unknown language ordinals fall back to English.
        LookupCase{TKwRLangID(6), 1001, "Bring To Front"},
        LookupCase{TKwRLangID(-1), 1828, "page #"}));

TEST(LangTable, EnumCaptionsAreTheSystemDataNames) {
    EXPECT_EQ(LoadEnumCaption(lnEnglish, 7), QStringLiteral("PageNo"));
    EXPECT_EQ(LoadEnumCaption(lnEnglish, 0), QStringLiteral("Date"));
    EXPECT_EQ(LoadEnumCaption(lnEnglish, 12), QStringLiteral("ColumnCount"));
    EXPECT_EQ(LoadEnumCaption(lnGerman, 7), QStringLiteral("Seitennummer"));
    EXPECT_EQ(LoadEnumCaption(lnEnglish, 13), QString()); // 1043: no entry
}

TEST(LangTable, IdsFollowTheLanguageBlocks) {
    EXPECT_EQ(LangStringId(lnEnglish, 1001), 11001);
    EXPECT_EQ(LangStringId(lnEnglish, 2199), 12199);
    EXPECT_EQ(LangStringId(lnRussian, 1001), 13001);
    EXPECT_EQ(LangStringId(lnUkrainian, 2199), 16199);
    EXPECT_EQ(LangStringId(lnGerman, 1001), 17001);
    EXPECT_EQ(LangStringId(lnFrench, 2199), 20199);
    EXPECT_EQ(LangStringId(lnSpanish, 1001), 21001);
    EXPECT_EQ(LangStringId(lnSpanish, 2199), 22199);
    EXPECT_EQ(LoadTableString(11001), QStringLiteral("Bring To Front"));
    EXPECT_EQ(LoadTableString(13001), LoadLangString(lnRussian, 1001));
    EXPECT_EQ(LoadTableString(21001), QStringLiteral("Traer al frente"));
    EXPECT_EQ(LoadTableString(21828), QStringLiteral("página n.º"));
    EXPECT_EQ(LoadTableString(12099), QString()); // no English entry for 2099
    EXPECT_EQ(LoadTableString(10000), QString());
    EXPECT_EQ(LoadTableString(23001), QString());
    // The library's own texts have blocks of their own, clear of every id above.
    EXPECT_EQ(LangStringId(lnEnglish, 3000), 103000);
    EXPECT_EQ(LangStringId(lnRussian, 5000), 115000);
    EXPECT_EQ(LangStringId(lnSpanish, 9999), 159999);
    EXPECT_GT(LangStringId(lnEnglish, FirstOwnIdent), LangStringId(lnSpanish, LastLangIdent));
    for (int language = 0; language + 1 < LanguageCount; ++language)
        EXPECT_LT(LangStringId(TKwRLangID(language), LastOwnIdent),
                  LangStringId(TKwRLangID(language + 1), FirstOwnIdent));
}

// ---------------------------------------------------------------------------------------
// The sources and the compiled table

TEST(LangSources, AreWellFormedUtf8WithoutDuplicates) {
    for (int language = 0; language < LanguageCount; ++language)
        EXPECT_EQ(source(language).problems, QStringList()) << languageCodes[language];
}

TEST(LangSources, CompiledTableHoldsExactlyTheSourceTexts) {
    for (int language = 0; language < LanguageCount; ++language) {
        const auto& texts = source(language).texts;
        QList<int> idents;
        for (const auto& [ident, text] : texts) {
            idents << ident;
            EXPECT_EQ(LoadTableString(LangStringId(TKwRLangID(language), ident)), text)
                << languageCodes[language] << " " << ident;
        }
        EXPECT_EQ(LangStringIdents(TKwRLangID(language)), idents) << languageCodes[language];
    }
}

TEST(LangSources, EnglishHasEveryInterfaceText) {
    // 505 interface texts, the caption of the envelope #14 paper size, the product title
    // with its version line (1080-1082), and the eight texts of the preview's find bar
    // (1840-1847).
    const auto& english = source(lnEnglish).texts;
    EXPECT_EQ(std::count_if(english.begin(), english.end(),
                            [](const auto& entry) { return entry.first <= LastLangIdent; }),
              517);
    for (int ident : {1080, 1081, 1082, 1976})
        EXPECT_TRUE(english.count(ident)) << ident;
    // Every enumeration list is complete: system data, band types, reset kinds,
    // calculation methods, paper sizes and paper sources.
    for (auto [first, last] : {std::pair{1030, 1042},
                               {1050, 1060},
                               {1522, 1524},
                               {1531, 1536},
                               {1950, 1980},
                               {2000, 2014}})
        for (int ident = first; ident <= last; ++ident)
            EXPECT_TRUE(english.count(ident)) << ident;
    EXPECT_EQ(QString(LoadLangString(lnEnglish, 1080) + QLatin1Char(' ') +
                      LoadLangString(lnEnglish, 1081)),
              QStringLiteral("KwReport Report Generator"));
}

TEST(LangSources, TranslationsUseOnlyEnglishIdents) {
    const auto& english = source(lnEnglish).texts;
    for (int language = 1; language < LanguageCount; ++language)
        for (const auto& [ident, text] : source(language).texts)
            EXPECT_TRUE(english.count(ident)) << languageCodes[language] << " " << ident;
}

TEST(LangSources, EveryLanguageHasEveryEnglishText) {
    const auto& english = source(lnEnglish).texts;
    for (int language = 1; language < LanguageCount; ++language) {
        const auto& texts = source(language).texts;
        std::vector<int> missing;
        for (const auto& [ident, text] : english)
            if (!texts.count(ident))
                missing.push_back(ident);
        EXPECT_TRUE(missing.empty())
            << languageCodes[language] << " lacks " << testing::PrintToString(missing);
    }
}

TEST(LangSources, TranslationsKeepPlaceholdersBlanksAndAccelerators) {
    const auto& english = source(lnEnglish).texts;
    for (int language = 1; language < LanguageCount; ++language) {
        for (const auto& [ident, text] : source(language).texts) {
            const QString& en = english.at(ident);
            const char* code = languageCodes[language];
            EXPECT_EQ(placeholders(text), placeholders(en)) << code << " " << ident;
            // Group-box captions are framed by blanks, "Scale: " and "of " are followed by
            // a number.
            EXPECT_EQ(text.startsWith(QLatin1Char(' ')), en.startsWith(QLatin1Char(' ')))
                << code << " " << ident;
            EXPECT_EQ(text.endsWith(QLatin1Char(' ')), en.endsWith(QLatin1Char(' ')))
                << code << " " << ident;
            EXPECT_EQ(accelerator(text).isNull(), accelerator(en).isNull()) << code << " " << ident;
        }
    }
}

TEST(LangSources, AcceleratorsAreUniqueWithinEachWindow) {
    // The English texts repeat letters ("&Cancel" and "&Create", "&Save settings" and
    // "&Standard Toolbar"); a repeat is accepted only when every text involved is the
    // English one, so no translation, and no mix of a translation with English fallbacks,
    // adds a repeat of its own.
    for (int language = 0; language < LanguageCount; ++language) {
        for (const AcceleratorGroup& group : acceleratorGroups) {
            std::map<QChar, std::vector<int>> used;
            for (const auto& [first, last] : group.ranges)
                for (int ident = first; ident <= last; ++ident) {
                    const QChar key = accelerator(LoadLangString(TKwRLangID(language), ident));
                    if (!key.isNull())
                        used[key].push_back(ident);
                }
            for (const auto& [key, idents] : used) {
                if (idents.size() < 2)
                    continue;
                const bool englishRepeat = std::all_of(idents.begin(), idents.end(), [&](int i) {
                    return LoadLangString(TKwRLangID(language), i) == LoadLangString(lnEnglish, i);
                });
                EXPECT_TRUE(englishRepeat)
                    << languageCodes[language] << " " << group.name << ": '"
                    << QString(key).toStdString() << "' used by " << testing::PrintToString(idents);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The language setting

struct DetectCase {
    const char* locale;
    TKwRLangID expected;
};

void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.locale;
}

class LangDetect : public testing::TestWithParam<DetectCase> {
protected:
    void TearDown() override { SetDetectionLocale(std::nullopt); }
};

TEST_P(LangDetect, AutoDetectFollowsThePrimaryLanguage) {
    SetDetectionLocale(QLocale(QString::fromLatin1(GetParam().locale)));
    TKwRLanguage language;
    language.SetLanguageID(lnFrench);
    EXPECT_EQ(language.GetLanguage(), lnFrench); // detection off: the fixed language
    language.SetAutoDetect(true);
    EXPECT_EQ(language.GetLanguage(), GetParam().expected) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LangDetect,
    testing::Values(DetectCase{"de_DE", lnGerman}, DetectCase{"de_CH", lnGerman},
                    DetectCase{"fr_FR", lnFrench}, DetectCase{"fr_CA", lnFrench},
                    DetectCase{"ru_RU", lnRussian}, DetectCase{"uk_UA", lnUkrainian},
                    DetectCase{"es_ES", lnEnglish}, DetectCase{"es_MX", lnEnglish},
                    DetectCase{"en_GB", lnEnglish}, DetectCase{"ja_JP", lnEnglish},
                    DetectCase{"C", lnEnglish}));

TEST(LangSetting, SpanishLocaleReadsEnglishTexts) {
    SetDetectionLocale(QLocale(QStringLiteral("es_ES")));
    TKwRLanguage language;
    language.SetAutoDetect(true);
    EXPECT_EQ(LoadLangString(language.GetLanguage(), 1001), QStringLiteral("Bring To Front"));
    SetDetectionLocale(QLocale(QStringLiteral("uk_UA")));
    EXPECT_EQ(LoadLangString(language.GetLanguage(), 1001), QStringLiteral("На передній план"));
    SetDetectionLocale(std::nullopt);
}

TEST(LangSetting, DefaultsAssignAndPublishedProperties) {
    TKwRLanguage a;
    EXPECT_FALSE(a.AutoDetect());
    EXPECT_EQ(a.LanguageID(), lnEnglish);
    TKwRLanguage b;
    b.SetAutoDetect(true);
    b.SetLanguageID(lnUkrainian);
    a.Assign(&b);
    EXPECT_TRUE(a.AutoDetect());
    EXPECT_EQ(a.LanguageID(), lnUkrainian);
    EXPECT_THROW(a.Assign(nullptr), EConvertError);

    // Published in this order, the language as an enumeration written by name.
    const QMetaObject* meta = a.metaObject();
    const int first = TPersistent::staticMetaObject.propertyCount();
    ASSERT_EQ(meta->propertyCount() - first, 2);
    EXPECT_STREQ(meta->property(first).name(), "AutoDetect");
    const QMetaProperty id = meta->property(first + 1);
    EXPECT_STREQ(id.name(), "LanguageID");
    ASSERT_TRUE(id.isEnumType());
    const QMetaEnum names = id.enumerator();
    const char* expected[] = {"lnEnglish", "lnRussian", "lnUkrainian",
                              "lnGerman",  "lnFrench",  "lnSpanish"};
    ASSERT_EQ(names.keyCount(), LanguageCount);
    for (int i = 0; i < LanguageCount; ++i) {
        EXPECT_STREQ(names.key(i), expected[i]);
        EXPECT_EQ(names.value(i), i);
    }
    EXPECT_TRUE(id.write(&a, QVariant::fromValue(lnGerman)));
    EXPECT_EQ(a.LanguageID(), lnGerman);
}

TEST(LangSetting, PropertyTableSeesKindsAndDefaults) {
    TKwRLanguage language;
    const TPropertyTable& table = TPropertyTable::of(&language);
    const TPropInfo* autoDetect = table.Find(QStringLiteral("AutoDetect"));
    const TPropInfo* id = table.Find(QStringLiteral("languageid"));
    ASSERT_TRUE(autoDetect && id);
    EXPECT_EQ(autoDetect->Kind, pkBoolean);
    EXPECT_EQ(id->Kind, pkEnumeration);
    EXPECT_TRUE(autoDetect->HasDefault && id->HasDefault);
    EXPECT_EQ(id->DefaultOrdinal, lnEnglish);
    // Defaults are not written; anything else is, the language by name.
    EXPECT_TRUE(IsDefaultPropertyValue(&language, *autoDetect));
    EXPECT_TRUE(IsDefaultPropertyValue(&language, *id));
    SetPropValue(&language, QStringLiteral("LanguageID"), QStringLiteral("lnFrench"));
    SetPropValue(&language, QStringLiteral("AutoDetect"), QStringLiteral("True"));
    EXPECT_EQ(language.LanguageID(), lnFrench);
    EXPECT_TRUE(language.AutoDetect());
    EXPECT_FALSE(IsDefaultPropertyValue(&language, *id));
    EXPECT_FALSE(IsDefaultPropertyValue(&language, *autoDetect));
    EXPECT_EQ(GetPropValue(&language, QStringLiteral("LanguageID")), QStringLiteral("lnFrench"));
}

TEST(LangSetting, ComponentLanguageFallsBackToEnglish) {
    EXPECT_EQ(ComponentLanguage(nullptr), lnEnglish);
    TKwRLanguage language;
    language.SetLanguageID(lnGerman);
    EXPECT_EQ(ComponentLanguage(&language), lnGerman);
    language.SetLanguageID(TKwRLangID(200));
    EXPECT_EQ(ComponentLanguage(&language), lnEnglish);
    language.SetLanguageID(TKwRLangID(100)); // unknown but within 0..127: its texts fall back
    EXPECT_EQ(LoadLangString(ComponentLanguage(&language), 1001), QStringLiteral("Bring To Front"));
}
