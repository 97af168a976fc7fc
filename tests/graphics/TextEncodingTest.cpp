// Text in 8-bit code pages: what a code page cannot hold, texts of several scripts in a
// Windows metafile, and the advances every text record carries.
#include "TestSupport.h"

#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/OemCodePage.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

using namespace kw;

namespace {

// Restores the process's ANSI code page after a test changed it.
class CodePageGuard {
public:
    CodePageGuard() : m_saved(ansiCodePage()) {}
    ~CodePageGuard() { setAnsiCodePage(m_saved); }

private:
    int m_saved;
};

// Returns the OEM code page to its default (following the locale) after a test set it.
struct OemCodePageGuard {
    ~OemCodePageGuard() { setOemCodePage(0); }
};

std::unique_ptr<TMetafile> recordTexts(const std::function<void(TCanvas&)>& draw) {
    auto mf = std::make_unique<TMetafile>();
    mf->SetWidth(600);
    mf->SetHeight(200);
    {
        TMetafileCanvas canvas(mf.get(), nullptr);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(12);
        canvas.Brush()->SetStyle(bsClear);
        draw(canvas);
    }
    return mf;
}

// The text records of a placeable Windows metafile, each with the character set of the
// font selected when it is drawn.
struct WmfText {
    int charSet = -1;
    QPoint reference;
    std::uint16_t options = 0;
    QByteArray bytes;
    std::vector<int> dx;
};

struct WmfContent {
    std::vector<WmfText> texts;
    int fontRecords = 0;
    std::vector<std::uint16_t> alignments;
};

WmfContent readWmf(const QByteArray& wmf) {
    WmfContent content;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(wmf.constData() + at); };
    const auto i16 = [&](qsizetype at) { return qFromLittleEndian<qint16>(wmf.constData() + at); };
    std::map<int, int> fontOfSlot; // slot -> character set; absent for other objects
    std::vector<bool> slots;
    int selectedCharSet = -1;
    const auto allocate = [&]() {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) {
                slots[i] = true;
                return int(i);
            }
        slots.push_back(true);
        return int(slots.size() - 1);
    };
    qsizetype at = 22 + 18; // placeable header, metafile header
    while (at + 6 <= wmf.size()) {
        const quint32 words = qFromLittleEndian<quint32>(wmf.constData() + at);
        const std::uint16_t function = u16(at + 4);
        const qsizetype p = at + 6;
        if (words < 3 || function == 0x0000)
            break;
        switch (function) {
        case 0x02FB: { // META_CREATEFONTINDIRECT
            ++content.fontRecords;
            fontOfSlot[allocate()] = quint8(wmf[p + 10 + 3]);
            break;
        }
        case 0x02FA: // pens, brushes, palettes, patterns, regions take slots too
        case 0x02FC:
        case 0x0142:
        case 0x00F7:
        case 0x06FF:
        case 0x01F9:
            fontOfSlot.erase(allocate());
            break;
        case 0x01F0: { // META_DELETEOBJECT
            const int slot = u16(p);
            if (slot < int(slots.size()))
                slots[std::size_t(slot)] = false;
            fontOfSlot.erase(slot);
            break;
        }
        case 0x012D: // META_SELECTOBJECT
            if (auto it = fontOfSlot.find(u16(p)); it != fontOfSlot.end())
                selectedCharSet = it->second;
            break;
        case 0x012E: // META_SETTEXTALIGN
            content.alignments.push_back(u16(p));
            break;
        case 0x0A32: { // META_EXTTEXTOUT
            WmfText t;
            t.charSet = selectedCharSet;
            t.reference = QPoint(i16(p + 2), i16(p));
            const int length = i16(p + 4);
            t.options = u16(p + 6);
            qsizetype s = p + 8 + ((t.options & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
            t.bytes = wmf.mid(s, length);
            s += (length + 1) & ~1;
            for (; s + 2 <= at + qsizetype(words) * 2; s += 2)
                t.dx.push_back(i16(s));
            content.texts.push_back(t);
            break;
        }
        default:
            break;
        }
        at += qsizetype(words) * 2;
    }
    return content;
}

QString decodedTexts(const WmfContent& content) {
    QString all;
    for (const WmfText& t : content.texts)
        all += decodeCodePage(t.bytes, codePageOfCharset(t.charSet));
    return all;
}

TEST(CodePages, CharactersACodePageCannotHoldBecomeQuestionMarks) {
    const struct {
        QString text;
        int codePage;
        QByteArray bytes;
        bool lossless;
    } cases[] = {
        {QStringLiteral("Grüße, Café"), 1252,
         QByteArray("Gr\xFC\xDF"
                    "e, Caf\xE9"),
         true},
        {QStringLiteral("Итого 5"), 1251, QByteArray("\xC8\xF2\xEE\xE3\xEE 5"), true},
        {QStringLiteral("Итого 5"), 1252, QByteArray("????? 5"), false},
        {QStringLiteral("Łódź"), 1252,
         QByteArray("?\xF3"
                    "d?"),
         false},
        {QStringLiteral("Łódź"), 1250,
         QByteArray("\xA3\xF3"
                    "d\x9F"),
         true},
        {QStringLiteral("a\U0001F600b"), 1252, QByteArray("a?b"), false}, // one "?" per character
        {QStringLiteral("日本"), 1251, QByteArray("??"), false},
        {QStringLiteral("x\u20ACy"), 1252, QByteArray("x\x80y"), true},
        {QStringLiteral("Привет"), 866, QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2"), true},
        {QString(), 1252, QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.codePage));
        bool lossless = !c.lossless;
        EXPECT_EQ(encodeCodePage(c.text, c.codePage, &lossless).toHex(), c.bytes.toHex());
        EXPECT_EQ(lossless, c.lossless);
        EXPECT_EQ(codePageHolds(c.codePage, c.text), c.lossless);
    }
}

TEST(CodePages, DefaultCharacterSetUsesTheCodePageOfTheLocaleBeforeAnythingAskedForIt) {
    CodePageGuard guard;
    setAnsiCodePage(0); // as at start-up: nothing has asked for the code page yet
    const int codePage = codePageOfCharset(DEFAULT_CHARSET);
    EXPECT_EQ(codePage, ansiCodePage());
    EXPECT_NE(codePage, 0);
    EXPECT_EQ(charsetOfCodePage(1251), int(RUSSIAN_CHARSET));
    EXPECT_EQ(charsetOfCodePage(1252), int(ANSI_CHARSET));
    EXPECT_EQ(codePageOfCharset(charsetOfCodePage(1253)), 1253);
}

TEST(CodePages, OemCodePageOfALocale) {
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {{"ru_RU", 866}, {"uk_UA", 866}, {"be_BY", 866}, {"en_US", 437}, {"C", 437},
                 {"en_GB", 850}, {"de_DE", 850}, {"fr_FR", 850}, {"es_ES", 850}, {"it_IT", 850}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(defaultOemCodePage(QLocale(QString::fromLatin1(c.locale))), c.codePage);
    }
}

TEST(CodePages, OemCodePageFollowsTheAnsiCodePageUnlessTheApplicationSetsIt) {
    CodePageGuard ansi;
    OemCodePageGuard oem;
    const QLocale locale = QLocale::system();
    setAnsiCodePage(defaultAnsiCodePage(locale));
    EXPECT_EQ(oemCodePage(), defaultOemCodePage(locale));
    EXPECT_EQ(codePageOfCharset(OEM_CHARSET), oemCodePage());
    // An ANSI code page of another script brings its own OEM code page.
    const bool cyrillic = defaultAnsiCodePage(locale) == 1251;
    setAnsiCodePage(cyrillic ? 1252 : 1251);
    EXPECT_EQ(oemCodePage(), cyrillic ? 850 : 866);
    setAnsiCodePage(1250);
    EXPECT_EQ(oemCodePage(), 852);
    // The application's choice wins until it is taken back.
    setOemCodePage(437);
    EXPECT_EQ(oemCodePage(), 437);
    EXPECT_EQ(codePageOfCharset(OEM_CHARSET), 437);
    setOemCodePage(0);
    EXPECT_EQ(oemCodePage(), 852);
}

TEST(WmfText, TextInAnOemFontIsWrittenInTheOemCodePage) {
    OemCodePageGuard oem;
    const QString text = QStringLiteral("½ Øre");
    struct Case {
        int oem;
        std::vector<int> charSets; // of the runs
        QByteArray bytes;          // of all runs
    };
    const Case cases[] = {
        // 850 holds every character: one run in the font's own character set.
        {850, {OEM_CHARSET}, QByteArray("\xAB \x9Dre")},
        // 437 has no "Ø": from that letter on the text goes out in the Western ANSI code page.
        {437, {OEM_CHARSET, ANSI_CHARSET}, QByteArray("\xAB \xD8re")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oem);
        setOemCodePage(c.oem);
        const auto mf = recordTexts([&](TCanvas& canvas) {
            canvas.Font()->SetCharset(OEM_CHARSET);
            canvas.TextOut(10, 10, text);
        });
        const WmfContent wmf = readWmf(mf->ToWmf());
        std::vector<int> charSets;
        QByteArray bytes;
        for (const WmfText& t : wmf.texts) {
            charSets.push_back(t.charSet);
            bytes += t.bytes;
        }
        EXPECT_EQ(charSets, c.charSets);
        EXPECT_EQ(bytes.toHex(), c.bytes.toHex());
        EXPECT_EQ(decodedTexts(wmf), text);
    }
}

TEST(WmfText, PlainTextKeepsItsFontAndTheLocalesCharacterSet) {
    CodePageGuard guard;
    setAnsiCodePage(0); // a fresh process: the locale decides (1252 here)
    const auto mf = recordTexts([](TCanvas& c) {
        c.TextOut(10, 10, QStringLiteral("Order total"));
        c.TextOut(10, 40, QStringLiteral("Paid in full"));
    });
    const WmfContent wmf = readWmf(mf->ToWmf());
    ASSERT_EQ(wmf.texts.size(), 2u);
    const int expected = charsetOfCodePage(ansiCodePage());
    EXPECT_EQ(wmf.fontRecords, 1); // no second font for a character set of its own
    for (const WmfText& t : wmf.texts)
        EXPECT_EQ(t.charSet, expected);
    EXPECT_EQ(decodedTexts(wmf), QStringLiteral("Order totalPaid in full"));
}

TEST(WmfText, TextOfSeveralScriptsIsSplitIntoRunsOfOneCodePage) {
    CodePageGuard guard;
    setAnsiCodePage(1252);
    const QString text = QStringLiteral("Total Итого Σύνολο Łódź 12,50 €");
    int width = 0;
    const auto mf = recordTexts([&](TCanvas& c) {
        width = c.TextWidth(text);
        c.TextOut(20, 30, text);
    });
    const WmfContent wmf = readWmf(mf->ToWmf());
    ASSERT_EQ(wmf.texts.size(), 4u);
    // Nothing is lost: every run decodes with its font's character set.
    EXPECT_EQ(decodedTexts(wmf), text);
    std::vector<int> charSets;
    for (const WmfText& t : wmf.texts) {
        charSets.push_back(t.charSet);
        EXPECT_FALSE(t.bytes.contains('\x1A'));
        EXPECT_FALSE(t.bytes.contains('?'));
        // One advance per byte, and the runs follow each other along the baseline.
        EXPECT_EQ(t.dx.size(), std::size_t(t.bytes.size()));
        EXPECT_EQ(t.reference.y(), wmf.texts.front().reference.y());
    }
    // A run goes on while its code page holds the next character (blanks, digits, "€").
    EXPECT_EQ(charSets,
              (std::vector<int>{ANSI_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, EASTEUROPE_CHARSET}));
    int x = wmf.texts.front().reference.x();
    EXPECT_EQ(x, 20);
    for (const WmfText& t : wmf.texts) {
        EXPECT_NEAR(t.reference.x(), x, 1);
        for (int dx : t.dx)
            x += dx;
    }
    EXPECT_NEAR(x - 20, width, 1);

    // Our own reader decodes each run with its font's character set.
    TMetafile back;
    QBuffer buffer;
    buffer.setData(mf->ToWmf());
    buffer.open(QIODevice::ReadOnly);
    back.LoadFromStream(&buffer);
    QString read;
    EnumEnhMetaFile(back.Data(), [&](EmfHandleTable&, const EmfRecord& r) {
        EmfText t;
        if (readText(r, &t))
            read += t.Text;
        return true;
    });
    EXPECT_EQ(read, text);
}

TEST(WmfText, RunsOfCentredTextArePlacedFromItsLeftEdge) {
    CodePageGuard guard;
    setAnsiCodePage(1251);
    const QString text = QStringLiteral("Сумма: 10 € ≈ Ελλάδα");
    int width = 0;
    const auto mf = recordTexts([&](TCanvas& c) {
        width = c.TextWidth(text);
        c.SetTextAlign(TA_CENTER | TA_BASELINE);
        c.TextOut(300, 50, text);
    });
    const WmfContent wmf = readWmf(mf->ToWmf());
    ASSERT_GE(wmf.texts.size(), 2u);
    QString decoded = decodedTexts(wmf);
    EXPECT_EQ(decoded, QStringLiteral("Сумма: 10 € ? Ελλάδα")); // no code page holds "≈"
    EXPECT_NEAR(wmf.texts.front().reference.x(), 300 - width / 2, 1);
    // Centred for the picture, left aligned while the runs are written, centred again.
    ASSERT_GE(wmf.alignments.size(), 3u);
    const auto n = wmf.alignments.size();
    EXPECT_EQ(wmf.alignments[n - 3], TA_CENTER | TA_BASELINE);
    EXPECT_EQ(wmf.alignments[n - 2], TA_BASELINE);
    EXPECT_EQ(wmf.alignments[n - 1], TA_CENTER | TA_BASELINE);
}

TEST(TextAdvances, EveryTextRecordCarriesItsAdvances) {
    const auto mf = recordTexts([](TCanvas& c) {
        c.TextOut(10, 10, QStringLiteral("Plain text laid out by the font"));
        QRect box(10, 40, 300, 80);
        c.DrawText(QStringLiteral("Word wrapped text\twith a tab, centred in its box"), box,
                   DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS);
        c.Font()->SetStyle(fsBold);
        c.TextOut(10, 150, QStringLiteral("Итого"));
    });
    int texts = 0;
    EnumEnhMetaFile(mf->Data(), [&](EmfHandleTable&, const EmfRecord& r) {
        EmfText t;
        if (r.Type == EMR_EXTTEXTOUTW && readText(r, &t)) {
            ++texts;
            EXPECT_NE(r.u32(72), 0u) << t.Text.toStdString(); // offDx
            EXPECT_EQ(t.Dx.size(), std::size_t(t.Text.size())) << t.Text.toStdString();
        }
        return true;
    });
    EXPECT_GE(texts, 4);
    const WmfContent wmf = readWmf(mf->ToWmf());
    EXPECT_EQ(int(wmf.texts.size()), texts);
    for (const WmfText& t : wmf.texts)
        EXPECT_EQ(t.dx.size(), std::size_t(t.bytes.size()));
}

// LibreOffice reads the Windows metafile of a text in several scripts: all its words come
// out of the PDF it makes.
TEST(OutsideReaders, LibreOfficeReadsEveryScriptOfAWmfText) {
    if (!kw::test::haveProgram(QStringLiteral("soffice")) ||
        !kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext is not installed";
    CodePageGuard guard;
    setAnsiCodePage(1252);
    const auto mf = recordTexts(
        [](TCanvas& c) { c.TextOut(20, 30, QStringLiteral("Total Итого Σύνολο Łódź")); });
    mf->SetEnhanced(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wmf = dir.filePath(QStringLiteral("scripts.wmf"));
    mf->SaveToFile(wmf);
    QByteArray output;
    const int rc = kw::test::runProgram(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), dir.path(), wmf},
        &output, 240000);
    ASSERT_EQ(rc, 0) << output.constData();
    const QString pdf = dir.filePath(QStringLiteral("scripts.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << output.constData();
    const QString txt = dir.filePath(QStringLiteral("scripts.txt"));
    ASSERT_EQ(kw::test::runProgram(QStringLiteral("pdftotext"), {pdf, txt}, &output), 0);
    const QString text = QString::fromUtf8(kw::test::readFile(txt));
    for (const char* word : {"Total", "Итого", "Σύνολο", "Łódź"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " in " << text.toStdString();
}

} // namespace

namespace {

// LibreOffice lays out a page's lines where we did: the words of a long line end where our
// measurement ends, whatever fonts LibreOffice finds.
TEST(OutsideReaders, LibreOfficePlacesTextByItsAdvances) {
    if (!kw::test::haveProgram(QStringLiteral("soffice")) ||
        !kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext is not installed";
    const QString line = QStringLiteral("Invoice 10481 for Blue Lagoon Aquaria: external canister "
                                        "filters, heaters and light bars");
    const struct {
        const char* face;
        int height;
    } fonts[] = {{"Arial", -11}, {"Times New Roman", -13}, {"Tahoma", -11}};
    std::vector<int> widths;
    auto mf = std::make_unique<TMetafile>();
    mf->SetWidth(700);
    mf->SetHeight(200);
    {
        TMetafileCanvas c(mf.get(), nullptr);
        c.Brush()->SetStyle(bsClear);
        // Two marks 600 units apart give the reader's scale.
        c.Font()->SetName(QStringLiteral("Arial"));
        c.TextOut(20, 5, QStringLiteral("From"));
        c.TextOut(620, 5, QStringLiteral("To"));
        int y = 30;
        for (const auto& f : fonts) {
            c.Font()->SetName(QString::fromLatin1(f.face));
            c.Font()->SetHeight(f.height);
            widths.push_back(c.TextWidth(line));
            c.TextOut(20, y, line);
            y += 50;
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("line.emf"));
    mf->SaveToFile(emf);
    QByteArray output;
    ASSERT_EQ(
        kw::test::runProgram(QStringLiteral("soffice"),
                             {QStringLiteral("-env:UserInstallation=file://") +
                                  dir.filePath(QStringLiteral("profile")),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                              QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), emf},
                             &output, 240000),
        0)
        << output.constData();
    const QString html = dir.filePath(QStringLiteral("line.html"));
    ASSERT_EQ(kw::test::runProgram(
                  QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), dir.filePath(QStringLiteral("line.pdf")), html},
                  &output),
              0);
    const QString text = QString::fromUtf8(kw::test::readFile(html));
    // The marks, and the right edge of every word that ends a line ("bars").
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<"));
    double from = -1, to = -1;
    std::vector<double> ends;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == QLatin1String("From"))
            from = m.captured(1).toDouble();
        else if (m.captured(3) == QLatin1String("To"))
            to = m.captured(1).toDouble();
        else if (m.captured(3) == QLatin1String("bars"))
            ends.push_back(m.captured(2).toDouble());
    }
    ASSERT_GT(to, from) << text.toStdString();
    const double scale = 600 / (to - from); // page units per point
    for (double& end : ends)
        end = 20 + (end - from) * scale;
    ASSERT_EQ(ends.size(), widths.size()) << text.toStdString();
    for (std::size_t i = 0; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i], 20 + widths[i], 2.5) << fonts[i].face;
}

} // namespace
