#include "KwLang.h"

#include "lang/TextIds.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>

// The resource initialiser of a static library is not linked in by itself.
static void initLangResources() {
    Q_INIT_RESOURCE(LangStrings);
}

namespace kw {

namespace {

// The file of each language's block, in the order of TKwRLangID.
constexpr std::array<const char*, LanguageCount> languageFiles = {
    ":/kwreport/lang/strings/en.txt", ":/kwreport/lang/strings/ru.txt",
    ":/kwreport/lang/strings/uk.txt", ":/kwreport/lang/strings/de.txt",
    ":/kwreport/lang/strings/fr.txt", ":/kwreport/lang/strings/es.txt",
};

// Reads one block: lines "IDENT<TAB>text"; blank lines and lines starting with '#' are
// comments. The text is kept exactly, leading and trailing blanks included.
void readBlock(int language, QHash<int, QString>& table) {
    QFile file(QString::fromLatin1(languageFiles[language]));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        bool ok = false;
        const int ident = line.left(tab).toInt(&ok);
        if (!ok || !IsLangIdent(ident))
            continue;
        const int id = LangStringId(TKwRLangID(language), ident);
        if (!table.contains(id))
            table.insert(id, line.mid(tab + 1).toString());
    }
}

// The whole table, read once from the compiled-in sources.
const QHash<int, QString>& stringTable() {
    static const QHash<int, QString> table = [] {
        initLangResources();
        QHash<int, QString> result;
        for (int language = 0; language < LanguageCount; ++language)
            readBlock(language, result);
        return result;
    }();
    return table;
}

QMutex detectionMutex;
std::optional<QLocale> detectionOverride;

} // namespace

QString LoadTableString(int Id) {
    return stringTable().value(Id);
}

QString LoadLangString(TKwRLangID Language, int Ident) {
    if (!IsLangIdent(Ident))
        return {};
    QString text;
    if (Language >= 0 && Language < LanguageCount)
        text = LoadTableString(LangStringId(Language, Ident));
    if (text.isEmpty() && Language != lnEnglish)
        text = LoadTableString(LangStringId(lnEnglish, Ident));
    return text;
}

QString FormatLangText(QString Text, const QStringList& Values) {
    qsizetype from = 0;
    for (const QString& value : Values) {
        qsizetype at = from;
        while ((at = Text.indexOf(QLatin1Char('%'), at)) >= 0 && at + 1 < Text.size() &&
               Text[at + 1] != QLatin1Char('s') && Text[at + 1] != QLatin1Char('d'))
            ++at;
        if (at < 0 || at + 1 >= Text.size())
            break;
        Text.replace(at, 2, value);
        from = at + value.size();
    }
    return Text;
}

QString FormatLangNumbers(QString Text, std::initializer_list<int> Values) {
    for (int value : Values) {
        const qsizetype at = Text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        Text.replace(at, 2, QString::number(value));
    }
    return Text;
}

QString LoadEnumCaption(TKwRLangID Language, int Ordinal) {
    return LoadLangString(Language, text::SysDataDate + Ordinal);
}

QList<int> LangStringIdents(TKwRLangID Language) {
    QList<int> idents;
    if (Language < 0 || Language >= LanguageCount)
        return idents;
    for (auto it = stringTable().cbegin(); it != stringTable().cend(); ++it) {
        for (int base :
             {LangStringId(Language, 0), LangStringId(Language, FirstOwnIdent) - FirstOwnIdent}) {
            const int ident = it.key() - base;
            if (IsLangIdent(ident) && LangStringId(Language, ident) == it.key())
                idents.append(ident);
        }
    }
    std::sort(idents.begin(), idents.end());
    return idents;
}

TKwRLangID LanguageOfLocale(const QLocale& Locale) {
    switch (Locale.language()) {
    case QLocale::German:
        return lnGerman;
    case QLocale::French:
        return lnFrench;
    case QLocale::Russian:
        return lnRussian;
    case QLocale::Ukrainian:
        return lnUkrainian;
    default:
        return lnEnglish;
    }
}

void SetDetectionLocale(std::optional<QLocale> Locale) {
    QMutexLocker lock(&detectionMutex);
    detectionOverride = std::move(Locale);
}

QLocale DetectionLocale() {
    QMutexLocker lock(&detectionMutex);
    return detectionOverride ? *detectionOverride : QLocale::system();
}

TKwRLangID ComponentLanguage(const TKwRLanguage* Language) {
    if (!Language)
        return lnEnglish;
    try {
        const TKwRLangID id = Language->GetLanguage();
        return id >= 0 && id <= 127 ? id : lnEnglish;
    } catch (...) {
        return lnEnglish;
    }
}

// ---------------------------------------------------------------------------------------
// TKwRLanguage

TKwRLanguage::TKwRLanguage(TPersistent* AOwner) : m_owner(AOwner) {}

TKwRLangID TKwRLanguage::GetLanguage() const {
    return m_autoDetect ? LanguageOfLocale(DetectionLocale()) : m_languageID;
}

void TKwRLanguage::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TKwRLanguage*>(Source)) {
        m_autoDetect = other->m_autoDetect;
        m_languageID = other->m_languageID;
        return;
    }
    TPersistent::Assign(Source);
}

} // namespace kw
