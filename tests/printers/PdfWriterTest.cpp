/*
 * Builds a table of page drawings, records each as a page picture through a metafile canvas, and
 * writes the table into one shared PDF in SetUpTestSuite before any fixture test runs. The fixture
 * tests then check that file with outside tools: qpdf for structure and page count, pdftotext for
 * word positions, pdffonts for embedded subsets, pdfimages for shared images, pdftoppm for pixels
 * against the picture player, and LibreOffice Draw for import. The standalone tests write their
 * own files to cover fonts with PostScript outlines, archive metadata, damaged pictures, a writer
 * never finished and a path that cannot be created. A test whose tool is missing is skipped; the
 * shared file lives in a temporary directory that TearDownTestSuite deletes.
 */
#include "ImageCompare.h"
#include "TestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Metafile.h"
#include "platform/printers/PdfWriter.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

using namespace kw;

namespace {

// The page size in pixels, handed to both the metafile and AddPicture; PDF coordinates are checked
// against it scaled by 0.75.
constexpr int PageWidth = 400;
constexpr int PageHeight = 300;

// Red rises 8 per column and green 10 per row, while blue is the shade, so two shades give two
// different images of one size. For example, pixel (31, 23) is qRgb(248, 230, shade).
QImage gradientPicture(int shade) {
    QImage image(32, 24, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 10, shade));
    return image;
}

// A word the page must show, with its left edge and baseline-ish top in page pixels.
struct Word {
    QString text;
    int left;
    int top;
};

// One page picture of the table: what it draws, the words it must show, and whether its
// rendering must match the picture player's pixel for pixel (within one pixel).
struct PageCase {
    const char* name;
    std::function<void(TCanvas&)> draw;
    QList<Word> words;
    // Only the hatched-brush case turns this off; its page is still written and checked by the
    // other tests.
    bool comparePixels = true;
};

// Sets Arial, so a caller that wants another face must call SetName afterwards. The brush is
// cleared so text is drawn without a filled background.
void useFont(TCanvas& c, int size, TColor color = clBlack) {
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(size);
    c.Font()->SetColor(color);
    c.Brush()->SetStyle(bsClear);
}

// Built once, on the first call. A case's position is its page number minus one in the shared
// file, so adding, removing or reordering cases changes page numbers and the page counts that
// QpdfFindsNoFault and LibreOfficeDrawOpensEveryPage expect.
const QList<PageCase>& pageCases() {
    static const QList<PageCase> cases = {
        {"latin text",
         [](TCanvas& c) {
             useFont(c, 14);
             c.TextOut(20, 20, QStringLiteral("Quarterly report"));
             // The word after "Café crème naïve " starts at a place that depends on the font's
             // widths, so its left edge is left unchecked.
             c.TextOut(20, 60, QStringLiteral("Café crème naïve Ærøskøbing"));
             c.Font()->SetStyle(fsBold);
             c.TextOut(20, 100, QStringLiteral("Totals"));
         },
         {{QStringLiteral("Quarterly"), 20, 20},
          {QStringLiteral("Café"), 20, 60},
          {QStringLiteral("Ærøskøbing"), -1, 60},
          {QStringLiteral("Totals"), 20, 100}}},
        {"cyrillic and greek text",
         [](TCanvas& c) {
             useFont(c, 12, clNavy);
             c.TextOut(30, 30, QStringLiteral("Отчёт о продажах"));
             c.TextOut(30, 80, QStringLiteral("Σύνολο πωλήσεων"));
         },
         {{QStringLiteral("Отчёт"), 30, 30}, {QStringLiteral("πωλήσεων"), -1, 80}}},
        {"text the painter shapes",
         [](TCanvas& c) {
             useFont(c, 14);
             // A combining accent and right-to-left letters; only the plain first word has a fixed
             // position to check.
             c.TextOut(20, 20,
                       QStringLiteral("Decomposed cafe\u0301 and \u05E9\u05DC\u05D5\u05DD"));
         },
         {{QStringLiteral("Decomposed"), 20, 20}}},
        {"text at its own advances",
         [](TCanvas& c) {
             useFont(c, 12);
             const QString text = QStringLiteral("W i d e");
             // Every character advances 14 pixels. 'd' is the fifth character, so it starts at 40
             // + 4 * 14 = 96 pixels, which is 72 points in the PDF.
             std::vector<std::int32_t> dx(std::size_t(text.size()), 14);
             c.ExtTextOut(40, 40, 0, nullptr, text, dx.data());
             c.TextOut(40, 90, QStringLiteral("Narrow"));
         },
         {{QStringLiteral("d"), 40 + 4 * 14, 40}, {QStringLiteral("Narrow"), 40, 90}}},
        {"rotated text",
         [](TCanvas& c) {
             useFont(c, 16);
             // Turns the text to run upwards from (100, 250), so neither edge of the word is a
             // fixed horizontal position and both go unchecked.
             c.Font()->SetOrientation(900);
             c.TextOut(100, 250, QStringLiteral("Upwards"));
         },
         {{QStringLiteral("Upwards"), -1, -1}}},
        {"lines and pens",
         [](TCanvas& c) {
             c.Pen()->SetColor(clBlack);
             c.Pen()->SetWidth(1);
             // Five one-pixel rules at y = 20, 40, 60, 80 and 100.
             for (int y = 20; y < 120; y += 20) {
                 c.MoveTo(20, y);
                 c.LineTo(380, y);
             }
             c.Pen()->SetWidth(4);
             c.Pen()->SetColor(clMaroon);
             c.MoveTo(20, 150);
             c.LineTo(380, 260);
             c.Pen()->SetWidth(1);
             c.Pen()->SetStyle(psDash);
             c.MoveTo(20, 280);
             c.LineTo(380, 280);
         },
         {}},
        {"shapes and brushes",
         [](TCanvas& c) {
             c.Pen()->SetColor(clBlack);
             c.Pen()->SetWidth(2);
             c.Brush()->SetColor(clYellow);
             c.Rectangle(20, 20, 140, 100);
             c.Brush()->SetColor(clAqua);
             c.Ellipse(160, 20, 300, 120);
             c.Brush()->SetColor(clSilver);
             c.RoundRect(20, 140, 140, 220, 20, 20);
             c.Brush()->SetColor(clLime);
             c.Polygon({QPoint(200, 280), QPoint(260, 150), QPoint(380, 270)});
             c.Pen()->SetColor(clBlue);
             c.Polyline({QPoint(300, 40), QPoint(340, 100), QPoint(380, 30)});
         },
         {}},
        {"table rows",
         [](TCanvas& c) {
             // Cell by cell as a table report draws: the text, then the cell's rules.
             useFont(c, 10);
             c.Pen()->SetColor(clGray);
             // Eight rows 30 pixels apart. The last row has top 20 + 7 * 30 = 230, so its amount
             // (7 + 1) * 125 = "1000.00" stands at 230 + 8 = 238.
             for (int row = 0; row < 8; ++row) {
                 const int top = 20 + row * 30;
                 c.TextOut(30, top + 8, QStringLiteral("Row %1").arg(row + 1));
                 c.TextOut(180, top + 8, QStringLiteral("%1.00").arg((row + 1) * 125));
                 for (const int x : {20, 170, 300}) {
                     c.MoveTo(x, top);
                     c.LineTo(x, top + 29);
                 }
                 c.MoveTo(20, top + 29);
                 c.LineTo(300, top + 29);
             }
         },
         {{QStringLiteral("Row"), 30, 28}, {QStringLiteral("1000.00"), 180, 238}}},
        {"hatched brush",
         [](TCanvas& c) {
             c.Pen()->SetColor(clBlack);
             c.Brush()->SetStyle(bsCross);
             c.Brush()->SetColor(clRed);
             c.Rectangle(40, 40, 360, 260);
         },
         {},
         false},
        {"clipping",
         [](TCanvas& c) {
             // The ellipse covers the whole page, but only the part inside the clip rectangle may
             // show.
             c.IntersectClipRect(QRect(50, 50, 200, 150));
             c.Pen()->SetStyle(psClear);
             c.Brush()->SetColor(clGreen);
             c.Ellipse(0, 0, 400, 300);
             useFont(c, 14);
             c.TextOut(60, 60, QStringLiteral("Inside"));
         },
         {{QStringLiteral("Inside"), 60, 60}}},
        {"pictures",
         [](TCanvas& c) {
             // The same image goes into two boxes, and RepeatedPictureIsOneObject expects it to
             // become a single image object. The second shade gives a distinct image.
             const QImage first = gradientPicture(40);
             c.CopyImage(QRect(20, 20, 96, 72), first, first.rect());
             c.CopyImage(QRect(140, 20, 96, 72), first, first.rect());
             const QImage second = gradientPicture(200);
             c.CopyImage(QRect(260, 20, 64, 48), second, second.rect());
         },
         {}},
    };
    return cases;
}

// The page picture's bytes.
QByteArray recordPage(const PageCase& page) {
    TMetafile picture;
    picture.SetWidth(PageWidth);
    picture.SetHeight(PageHeight);
    {
        // The inner block ends the canvas's life before picture.Data() is read.
        TMetafileCanvas canvas(&picture, nullptr);
        page.draw(canvas);
    }
    return picture.Data();
}

// Runs a program and returns its output as UTF-8 text, storing the exit code only when a place for
// it is given.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QByteArray output;
    const int code = kw::test::runProgram(program, arguments, &output);
    if (exitCode)
        *exitCode = code;
    return QString::fromUtf8(output);
}

using kw::test::unmatchedPixels;

class PdfWriterTable : public ::testing::Test {
protected:
    // Writes the shared file once for every test in the suite. Page i + 1 holds pageCases()[i].
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_file = s_dir->filePath(QStringLiteral("table.pdf"));
        TPdfDocumentInfo info;
        // A non-Latin title, so the document information holds text beyond Latin-1.
        info.Title = QStringLiteral("Всё о продажах");
        info.Creator = QStringLiteral("KwReport tests");
        TPdfWriter writer(s_file, info);
        for (const PageCase& page : pageCases()) {
            writer.AddPicture(recordPage(page), PageWidth, PageHeight);
        }
        // Without Finish no file is left, as UnfinishedFileLeavesNothing shows, and every fixture
        // test would find nothing to open.
        writer.Finish();
    }
    static void TearDownTestSuite() {
        // Deleting the temporary directory removes the shared PDF along with it.
        delete s_dir;
        s_dir = nullptr;
    }
    // Marks the calling test skipped when the program cannot be found.
    static void needs(const char* program) {
        if (!kw::test::haveProgram(QString::fromLatin1(program)))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
    }
    // Shared across the suite's tests; set only in SetUpTestSuite and cleared in
    // TearDownTestSuite.
    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_file;
};

} // namespace

TEST_F(PdfWriterTable, QpdfFindsNoFault) {
    needs("qpdf");
    int code = 0;
    const QString output = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), s_file}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    // A zero exit code alone does not prove a clean check, so the summary line is matched as well.
    EXPECT_TRUE(output.contains(QStringLiteral("No syntax or stream encoding errors")))
        << output.toStdString();
    // One PDF page is expected for each table case.
    EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), s_file}).trimmed(),
              QString::number(pageCases().size()));
}

TEST_F(PdfWriterTable, TextStandsWhereThePictureDrewIt) {
    needs("pdftotext");
    const QList<PageCase>& cases = pageCases();
    for (int i = 0; i < cases.size(); ++i) {
        // Pages with no words to find, such as the pure drawing cases, are skipped here.
        if (cases[i].words.isEmpty())
            continue;
        SCOPED_TRACE(cases[i].name);
        const QString page = QString::number(i + 1);
        // -bbox prints each word with its box, and -f and -l limit the output to this one page.
        const QString html = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), page,
                                  QStringLiteral("-l"), page, s_file, QStringLiteral("-")});
        for (const Word& word : cases[i].words) {
            // Captures xMin and yMin of the word. The word is escaped, so characters such as '.'
            // match literally.
            const QRegularExpression pattern(
                QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                               "yMax=\"[\\d.]+\">%1</word>")
                    .arg(QRegularExpression::escape(word.text)));
            const QRegularExpressionMatch match = pattern.match(html);
            ASSERT_TRUE(match.hasMatch()) << word.text.toStdString() << "\n" << html.toStdString();
            // Points are three quarters of page pixels.
            if (word.left >= 0) {
                // Example: "Quarterly" at 20 pixels must start near 15 points. The vertical
                // tolerance is wider because Word's top is only near the baseline.
                EXPECT_NEAR(match.captured(1).toDouble(), word.left * 0.75, 1.5)
                    << word.text.toStdString();
            }
            if (word.top >= 0) {
                EXPECT_NEAR(match.captured(2).toDouble(), word.top * 0.75, 4.0)
                    << word.text.toStdString();
            }
        }
    }
}

TEST_F(PdfWriterTable, FontsAreEmbeddedSubsets) {
    needs("pdffonts");
    // The first two lines of pdffonts output are headings and are dropped.
    const QStringList lines = run(QStringLiteral("pdffonts"), {s_file})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    ASSERT_GE(lines.size(), 2); // regular and bold
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // A six-letter capital tag and '+' before the font name marks an embedded subset.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(line).hasMatch());
        EXPECT_TRUE(line.contains(QStringLiteral("CID TrueType")));
        // The encoding, then the emb, sub and uni columns, all "yes": embedded, subset, and with a
        // Unicode map.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Identity-H\\s+yes\\s+yes\\s+yes"))
                        .match(line)
                        .hasMatch());
    }
}

TEST_F(PdfWriterTable, RepeatedPictureIsOneObject) {
    needs("pdfimages");
    // In pdfimages -list output, field 3 is width, 4 height, 5 colour and 10 the object number.
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), s_file})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    ASSERT_EQ(lines.size(), 3); // three pictures drawn
    QSet<QString> objects;
    for (const QString& line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(fields.size(), 12);
        EXPECT_EQ(fields[3], QStringLiteral("32")); // width
        EXPECT_EQ(fields[4], QStringLiteral("24")); // height
        EXPECT_EQ(fields[5], QStringLiteral("rgb"));
        objects.insert(fields[10]);
    }
    // Three placements but two object numbers, so the repeated gradient was written once.
    EXPECT_EQ(objects.size(), 2);
}

TEST_F(PdfWriterTable, PagesLookAsThePlayerDrawsThem) {
    needs("pdftoppm");
    const QList<PageCase>& cases = pageCases();
    const QString prefix = s_dir->filePath(QStringLiteral("page"));
    int code = 0;
    // Vector antialiasing is off so rendered edges are hard, as the player's are.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-aaVector"),
         QStringLiteral("no"), QStringLiteral("-png"), s_file, prefix},
        &code);
    ASSERT_EQ(code, 0);
    // 150 dpi against the page's 96: 400 * 150 / 96 = 625 and 300 * 150 / 96 = 468 after integer
    // division. The rendered size may round the other way, hence the one-pixel tolerance below.
    const QSize size(PageWidth * 150 / 96, PageHeight * 150 / 96);
    for (int i = 0; i < cases.size(); ++i) {
        if (!cases[i].comparePixels)
            continue;
        SCOPED_TRACE(cases[i].name);
        // The rendered file name is tried with the bare page number first, then zero-padded to two
        // digits, because pdftoppm may pad page numbers.
        QImage rendered(QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1, 1));
        if (rendered.isNull())
            rendered.load(
                QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1, 2, 10, QLatin1Char('0')));
        ASSERT_FALSE(rendered.isNull());
        rendered = rendered.convertToFormat(QImage::Format_RGB32);
        ASSERT_NEAR(rendered.width(), size.width(), 1);
        ASSERT_NEAR(rendered.height(), size.height(), 1);
        QImage played(rendered.size(), QImage::Format_RGB32);
        played.fill(Qt::white);
        {
            QPainter painter(&played);
            // Plays the page picture onto white at the same 150/96 scale, so both images show the
            // same page area.
            ASSERT_TRUE(
                EmfPlayer::Play(recordPage(cases[i]), &painter,
                                QRectF(0, 0, PageWidth * 150.0 / 96, PageHeight * 150.0 / 96)));
        }
        // KW_PDF_SHOTS=DIR keeps both renderings of every page and the file for a look.
        if (qEnvironmentVariableIsSet("KW_PDF_SHOTS")) {
            const QString shots = qEnvironmentVariable("KW_PDF_SHOTS");
            played.save(QStringLiteral("%1/played-%2.png").arg(shots).arg(i + 1));
            rendered.save(QStringLiteral("%1/pdf-%2.png").arg(shots).arg(i + 1));
            QFile::copy(s_file, shots + QStringLiteral("/table.pdf"));
        }
        const int total = played.width() * played.height();
        // At most one pixel in a thousand may differ, checked in both orders; for 625 x 468 that
        // is 292 pixels.
        EXPECT_LE(unmatchedPixels(played, rendered), total / 1000);
        EXPECT_LE(unmatchedPixels(rendered, played), total / 1000);
    }
}

TEST_F(PdfWriterTable, LibreOfficeDrawOpensEveryPage) {
    needs("soffice");
    // Draw's PDF import, written back as a flat drawing document.
    QTemporaryDir out;
    QByteArray log;
    // A user profile inside the temporary directory keeps this run apart from any existing
    // LibreOffice settings.
    const int code = kw::test::runProgram(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--infilter=draw_pdf_import"),
         QStringLiteral("--convert-to"), QStringLiteral("fodg"), QStringLiteral("--outdir"),
         out.path(), s_file},
        &log, 240000);
    ASSERT_EQ(code, 0) << log.toStdString();
    const QString drawing =
        QString::fromUtf8(kw::test::readFile(out.filePath(QStringLiteral("table.fodg"))));
    ASSERT_FALSE(drawing.isEmpty()) << log.toStdString();
    // One drawing page for each table case, then words from several scripts and the rotated word.
    EXPECT_EQ(drawing.count(QStringLiteral("<draw:page ")), pageCases().size());
    for (const char* word : {"Quarterly", "Ærøskøbing", "Отчёт", "πωλήσεων", "Upwards"})
        EXPECT_TRUE(drawing.contains(QString::fromUtf8(word))) << word;
}

TEST(PdfWriter, FontsWithPostScriptOutlinesAreEmbeddedToo) {
    // A face of the URW base fonts: OpenType with CFF outlines.
    const QString family = QStringLiteral("URW Gothic");
    QFont font(family);
    font.setPixelSize(20);
    // Skips unless the font really resolves to this family and has a "CFF " table, meaning its
    // outlines are PostScript.
    if (!QFontInfo(font).family().startsWith(family) ||
        QRawFont::fromFont(font).fontTable("CFF ").isEmpty())
        GTEST_SKIP() << "no font with PostScript outlines (fonts-urw-base35) is installed";
    if (!kw::test::haveProgram(QStringLiteral("pdffonts")) ||
        !kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cff.pdf"));
    {
        TPdfWriter writer(file, {});
        PageCase page{"cff",
                      [&](TCanvas& c) {
                          useFont(c, 16);
                          // Set after useFont, which would otherwise leave Arial in place.
                          c.Font()->SetName(family);
                          c.TextOut(20, 20, QStringLiteral("Gothic façade Ωμέγα"));
                      },
                      {}};
        writer.AddPicture(recordPage(page), PageWidth, PageHeight);
        writer.Finish();
    }
    if (qEnvironmentVariableIsSet("KW_PDF_SHOTS"))
        QFile::copy(file, qEnvironmentVariable("KW_PDF_SHOTS") + QStringLiteral("/cff.pdf"));
    const QString fonts = run(QStringLiteral("pdffonts"), {file});
    // The subset must be embedded as a CID font with CFF outlines, with Identity-H encoding and a
    // Unicode map.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Z]{6}\\+URWGothic\\S*\\s+CID Type 0C \\(OT\\)"
                                                  "\\s+Identity-H\\s+yes\\s+yes\\s+yes"))
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString();
    // Extracting the text gives back the exact string, accents and Greek included, so the font's
    // Unicode map is right.
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                    .contains(QStringLiteral("Gothic façade Ωμέγα")));
    if (kw::test::haveProgram(QStringLiteral("qpdf"))) {
        int code = 0;
        run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
        EXPECT_EQ(code, 0);
    }
}

TEST(PdfWriter, ArchiveFileCarriesMetadataAndOutputIntent) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("archive.pdf"));
    TPdfDocumentInfo info;
    info.Title = QStringLiteral("Price list & <terms>");
    info.Author = QStringLiteral("Zoë");
    TPdfWriterOptions options;
    // Archive mode adds the metadata stream and the output intent checked below.
    options.Archive = true;
    {
        TPdfWriter writer(file, info, options);
        writer.AddPicture(recordPage(pageCases().front()), PageWidth, PageHeight);
        writer.Finish();
    }
    const QByteArray bytes = kw::test::readFile(file);
    EXPECT_TRUE(bytes.startsWith("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_TRUE(bytes.contains("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"));
    // The metadata stream is not compressed, so that any reader finds it.
    EXPECT_TRUE(bytes.contains("/Type /Metadata /Subtype /XML /Length"));
    EXPECT_TRUE(bytes.contains("<pdfaid:part>2</pdfaid:part>"));
    EXPECT_TRUE(bytes.contains("<pdfaid:conformance>B</pdfaid:conformance>"));
    EXPECT_TRUE(bytes.contains("Price list &amp; &lt;terms&gt;"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("Zoë").toUtf8()));
    EXPECT_TRUE(bytes.contains("/ID [<"));
    EXPECT_FALSE(bytes.contains("/Encrypt"));
    // The metadata is well-formed XML whose title is the information dictionary's.
    const qsizetype begin = bytes.indexOf("<?xpacket begin");
    const qsizetype end = bytes.indexOf("<?xpacket end=\"w\"?>");
    ASSERT_TRUE(begin >= 0 && end > begin);
    // The end marker is 19 characters long, so end + 19 takes the packet through its closing "?>".
    QXmlStreamReader xml(bytes.mid(begin, end + 19 - begin));
    QString title;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("dc:title")) {
            // The title's text sits in an li element inside dc:title; the reader is moved to that
            // element before its text is read.
            while (!(xml.isStartElement() && xml.name() == QLatin1String("li")) && !xml.atEnd())
                xml.readNext();
            title = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(title, info.Title);
    EXPECT_FALSE(bytes.contains("/Interpolate true"));
    if (!kw::test::haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is not installed (scripts/install-deps.sh installs it)";
    int code = 0;
    const QString output = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    // The output intent's profile: an ICC colour profile of three components.
    const QRegularExpressionMatch profile =
        QRegularExpression(QStringLiteral("/DestOutputProfile (\\d+) 0 R"))
            .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(profile.hasMatch());
    const QString object = QStringLiteral("--show-object=") + profile.captured(1);
    EXPECT_TRUE(run(QStringLiteral("qpdf"), {object, file}).contains(QStringLiteral("/N 3")));
    QByteArray icc;
    // The profile stream is written out decompressed, so its header bytes can be read directly.
    kw::test::runProgram(QStringLiteral("qpdf"),
                         {object, QStringLiteral("--filtered-stream-data"), file}, &icc);
    // In an ICC header, offset 36 holds the "acsp" signature and offset 16 the data colour space.
    EXPECT_EQ(icc.mid(36, 4), QByteArray("acsp"));
    EXPECT_EQ(icc.mid(16, 4), QByteArray("RGB "));
    // A profile version PDF/A-2 takes (up to 4.2), of a device class an output intent may
    // name.
    ASSERT_GE(icc.size(), 20);
    // Byte 8 is the major version; for version 4, byte 9 holds the minor version in its high
    // nibble.
    EXPECT_TRUE(icc[8] == 2 || (icc[8] == 4 && std::uint8_t(icc[9]) <= 0x20));
    // Offset 12 holds the device class.
    EXPECT_TRUE(icc.mid(12, 4) == "mntr" || icc.mid(12, 4) == "prtr");
}

TEST(PdfWriter, DamagedPicturesStillMakeASoundFile) {
    // Every page picture of the table with bytes changed at random places (the header's
    // first 100 bytes kept): whatever the player makes of them, the file must stay sound.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.pdf"));
    // A fixed seed changes the same bytes on every run, so a failure can be repeated.
    unsigned seed = 20261213;
    // A linear congruential step; dropping the low 8 bits leaves a 24-bit value.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    {
        TPdfWriter writer(file, {});
        // Round r changes r + 1 bytes of every page, so round 0 changes one byte and round 11
        // changes twelve.
        for (int round = 0; round < 12; ++round) {
            for (const PageCase& page : pageCases()) {
                QByteArray picture = recordPage(page);
                for (int k = 0; k <= round; ++k) {
                    // Picks a place at offset 100 or later, which requires every page picture to
                    // be longer than 100 bytes.
                    const qsizetype at = 100 + qsizetype(next() % unsigned(picture.size() - 100));
                    picture[at] = char(next() & 0xFF);
                }
                writer.AddPicture(picture, PageWidth, PageHeight);
            }
        }
        writer.Finish();
    }
    if (!kw::test::haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is not installed (scripts/install-deps.sh installs it)";
    int code = 0;
    const QString output = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    // Only the renderer's exit code is checked, at a low 20 dpi to keep it quick.
    if (kw::test::haveProgram(QStringLiteral("pdftoppm"))) {
        EXPECT_EQ(kw::test::runProgram(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-r"), QStringLiteral("20"), file,
                                        dir.filePath(QStringLiteral("page"))}),
                  0);
    }
}

TEST(PdfWriter, UnfinishedFileLeavesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unfinished.pdf"));
    {
        // The writer goes out of scope without Finish.
        TPdfWriter writer(file, {});
        writer.AddPicture(recordPage(pageCases().front()), PageWidth, PageHeight);
    }
    EXPECT_FALSE(QFile::exists(file));
    // No partial or working file of any name may be left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PdfWriter, UnwritablePlaceIsNamed) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    try {
        // The parent folders do not exist, so creating the file must throw from the constructor;
        // FAIL runs only if it does not.
        TPdfWriter writer(file, {});
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        // The error message must name the path that could not be created.
        EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
    }
}
