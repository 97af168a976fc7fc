// The command-line tool on prepared reports: listing, PNG pages, printing and the example.
#include "print/KwExample.h"
#include "print/PrintKw.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Two pages in two bars, each with a filled ellipse and a label, so PNG comparisons check real
// pixels and PDF text checks find the labels.
class DrawnComponent : public TKwPrintBaseComponent {
public:
    DrawnComponent() { SetAnimatedStatus(false); }
    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (int bar = 0; bar < 2; ++bar) {
            for (int page = 0; page < 2; ++page) {
                // True only on the first page of bar 1, which starts the second bar.
                StartPage(bar > 0 && page == 0);
                // The fill colour tells the bars apart in the images.
                Canvas()->Brush()->SetColor(bar ? clYellow : clAqua);
                Canvas()->Ellipse(100 + page * 50, 150, 400, 500);
                Canvas()->TextOut(120, 120,
                                  QStringLiteral("Page %1, bar %2").arg(page + 1).arg(bar));
            }
        }
        EndDoc();
    }
};

class PrintToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = test::binaryPath(QStringLiteral("bin/kwreport"));
        // Every test here skips when the tool binary is not built.
        if (!QFileInfo(tool).isExecutable())
            GTEST_SKIP() << "the kwreport tool is not built";
        ASSERT_TRUE(dir.isValid());
    }
    QString run(const QStringList& args, int expectedExit = 0) {
        QByteArray output;
        // A wrong exit code shows the tool's output in the failure message.
        EXPECT_EQ(test::runProgram(tool, args, &output), expectedExit) << output.constData();
        return QString::fromUtf8(output);
    }
    QString tool;
    QTemporaryDir dir;
};

TEST_F(PrintToolTest, PgxListsTheRecordsAndItsPngsMatchADirectPlayback) {
    DrawnComponent report;
    report.KwProperty()->SetTitle(QStringLiteral("Shapes"));
    report.KwProperty()->SetAuthor(QStringLiteral("Ann"));
    report.Prepare();
    const QString pgx = dir.filePath(QStringLiteral("shapes.pgx"));
    // The tool reads this file, not the component in memory.
    report.SaveToFile(pgx);

    const QString listing = run({QStringLiteral("pgx"), pgx});
    EXPECT_TRUE(listing.contains(QStringLiteral("Title:     Shapes"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("Author:    Ann")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Pages:     2")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Bars:      2")));
    const TPageInfo& first = *report.Pages()[0];
    // The first record must carry the first page's size and its picture's byte count.
    EXPECT_TRUE(listing.contains(QStringLiteral("Record 0: page 0, bar 0, size %1 x %2")
                                     .arg(first.PageWidth())
                                     .arg(first.PageHeight())));
    EXPECT_TRUE(listing.contains(
        QStringLiteral("picture %1 bytes in").arg(first.Metafile()->Data().size())));

    const QString pngDir = dir.filePath(QStringLiteral("png"));
    // Zoom 50 halves the size, matching the direct playback at half width and height below.
    run({QStringLiteral("pgx"), pgx, QStringLiteral("--png"), pngDir, QStringLiteral("--zoom"),
         QStringLiteral("50")});
    for (int pageIndex = 0; pageIndex < 2; ++pageIndex) {
        for (int barIndex = 0; barIndex < 2; ++barIndex) {
            SCOPED_TRACE(pageIndex * 10 + barIndex);
            const QImage written(
                QDir(pngDir).filePath(QStringLiteral("shapes_%1_%2.png")
                                          .arg(pageIndex + 1, 3, 10, QLatin1Char('0'))
                                          .arg(barIndex)));
            const TPageInfo& page = *report.FindPage(pageIndex, barIndex);
            const QImage direct =
                page.Metafile()->ToImage(QSize(page.PageWidth() / 2, page.PageHeight() / 2));
            ASSERT_FALSE(written.isNull());
            // The loaded PNG may come in another format, so it is converted before the pixel-exact
            // comparison.
            EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), direct);
        }
    }
}

TEST_F(PrintToolTest, DamagedFilesAndBadArgumentsFail) {
    const QString bad = dir.filePath(QStringLiteral("bad.pgx"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length is needed because the literal holds zero bytes that would end a C
    // string; eight bytes are far from a full file.
    file.write("\x04\0\0\0KWRP", 8);
    file.close();
    EXPECT_TRUE(run({QStringLiteral("pgx"), bad}, 1).contains(QStringLiteral("damaged")));
    // A missing file argument is a usage error, exit 2.
    run({QStringLiteral("pgx")}, 2);
    // A copy count of 0 gives exit 2 although the file is damaged, so arguments are checked before
    // the file is read.
    run({QStringLiteral("print"), bad, QStringLiteral("--copies"), QStringLiteral("0")}, 2);
    // Valid arguments with a damaged file give exit 1.
    run({QStringLiteral("print"), bad, QStringLiteral("--output"),
         dir.filePath(QStringLiteral("x.pdf"))},
        1);
}

TEST_F(PrintToolTest, PrintWritesTheChosenPagesToPdf) {
    if (!test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    DrawnComponent report;
    report.Prepare();
    const QString pgx = dir.filePath(QStringLiteral("shapes.pgx"));
    report.SaveToFile(pgx);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // Page 2 of two bars in two copies makes four sheets.
    run({QStringLiteral("print"), pgx, QStringLiteral("--pages"), QStringLiteral("2"),
         QStringLiteral("--copies"), QStringLiteral("2"), QStringLiteral("--output"), pdf});
    QByteArray text;
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text), 0);
    // SkipEmptyParts drops the empty piece after the final form feed.
    const QStringList pages = QString::fromUtf8(text).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    EXPECT_EQ(pages.size(), 4);
    // The expected order is bar 0, bar 1, then bar 0 of the second copy.
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("Page 2, bar 0")));
    EXPECT_TRUE(pages.value(1).contains(QStringLiteral("Page 2, bar 1")));
    EXPECT_TRUE(pages.value(2).contains(QStringLiteral("Page 2, bar 0")));
}

TEST_F(PrintToolTest, ACopyCountBeyondThePrinterFailsAndWritesNothing) {
    DrawnComponent report;
    report.Prepare();
    const QString pgx = dir.filePath(QStringLiteral("shapes.pgx"));
    report.SaveToFile(pgx);
    const QString pdf = dir.filePath(QStringLiteral("many.pdf"));
    // 999999999 copies exceed the 9999 limit: exit 1, and the output file must not appear.
    const QString said = run({QStringLiteral("print"), pgx, QStringLiteral("--copies"),
                              QStringLiteral("999999999"), QStringLiteral("--output"), pdf},
                             1);
    EXPECT_TRUE(said.contains(QStringLiteral("at most 9999 copies"))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintToolTest, ExampleBuildsAllItsFiles) {
    const QString out = dir.filePath(QStringLiteral("example"));
    const QString said = run({QStringLiteral("example"), out});
    const QString pgx = QDir(out).filePath(QStringLiteral("example.pgx"));
    // The tool's output names the example file it wrote.
    EXPECT_TRUE(said.contains(pgx)) << said.toStdString();
    TKwPrintBaseComponent loaded;
    loaded.LoadFromFile(pgx);
    EXPECT_EQ(loaded.GetBarCount(), 2);
    EXPECT_GE(loaded.GetPageCount(), 2);
    const QStringList pngs = QDir(out).entryList({QStringLiteral("*.png")});
    // One PNG per page and bar.
    EXPECT_EQ(pngs.size(), loaded.GetPageCount() * loaded.GetBarCount());
    EXPECT_TRUE(QFileInfo(QDir(out).filePath(QStringLiteral("example.pdf"))).size() > 0);
    if (test::haveProgram(QStringLiteral("pdftotext"))) {
        QByteArray text;
        test::runProgram(QStringLiteral("pdftotext"),
                         {QDir(out).filePath(QStringLiteral("example.pdf")), QStringLiteral("-")},
                         &text);
        // The label's total page count is taken from the loaded file, so the check holds whatever
        // number of pages the example has.
        EXPECT_TRUE(text.contains(
            QStringLiteral("Page 1 of %1, bar 1 of 2").arg(loaded.GetPageCount()).toUtf8()))
            << text.constData();
    }
}

} // namespace
} // namespace kw
