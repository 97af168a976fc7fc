// Writing a PDF file while the pages are made: the same pages as printing the prepared
// report, with only the pages that cannot be written yet kept; the first of two passes
// records no pictures.
#include "PageStoreSupport.h"
#include "TestSupport.h"

#include "print/PageSpill.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

using namespace kw;
using namespace kw::test;

namespace {

struct StreamCase {
    const char* name;
    ReportShape shape;
};

const StreamCase streamCases[] = {
    {"one bar", {300, false, false}},
    {"one bar, two passes", {300, false, true}},
    {"two bars", {150, true, false}},
    {"two bars, two passes", {150, true, true}},
};

// Page sizes and texts of a PDF file, one entry per page.
std::vector<std::string> pdfPages(const QString& pdf) {
    QByteArray info;
    EXPECT_EQ(runProgram(QStringLiteral("pdfinfo"),
                         {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                          QStringLiteral("9999"), pdf},
                         &info),
              0);
    QStringList pages;
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith("Page ") && line.contains(" size:"))
            pages << QString::fromLatin1(line.mid(line.indexOf(" size:")));
    const QStringList texts = pdfPageTexts(pdf);
    EXPECT_EQ(texts.size(), pages.size());
    std::vector<std::string> result;
    for (qsizetype i = 0; i < std::min(pages.size(), texts.size()); ++i)
        result.push_back((pages[i] + QLatin1Char('\n') + texts[i]).toStdString());
    return result;
}

class PageStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram(QStringLiteral("pdftotext")) || !haveProgram(QStringLiteral("pdfinfo")))
            GTEST_SKIP() << "pdftotext or pdfinfo is missing";
        SetPageSpillFolder(dir.path());
    }
    void TearDown() override { SetPageSpillFolder(QString()); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PageStream, WritesThePagesPrintingWrites) {
    for (const StreamCase& c : streamCases) {
        SCOPED_TRACE(c.name);
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
        OrdersReport kept(c.shape);
        kept.report.Prepare();
        printToPdf(kept.report, printed);

        OrdersReport stream(c.shape);
        stream.report.SetPageMemoryBudget(0);
        // What the store holds as each page ends, by pass.
        int counted = 0, countedWithPicture = 0, written = 0, writtenWithoutPicture = 0;
        std::int64_t firstPassBytes = 0;
        stream.report.OnEndPage.Bind(&stream.report, [&](QObject*, int, int) {
            const TKwPrintBaseComponent& r = stream.report;
            const bool picture = r.Pages().Last()->HasPicture();
            if (c.shape.TwoPass && r.PassNo() == 1) {
                ++counted;
                countedWithPicture += picture ? 1 : 0;
                firstPassBytes = std::max(firstPassBytes, r.Pages().ResidentBytes());
            } else {
                ++written;
                writtenWithoutPicture += picture ? 0 : 1;
            }
        });
        ASSERT_TRUE(stream.report.PrepareToPdf(streamed));

        const std::vector<std::string> expected = pdfPages(printed);
        ASSERT_GT(expected.size(), c.shape.Wide ? 8u : 4u);
        EXPECT_EQ(pdfPages(streamed), expected);
        EXPECT_EQ(stream.report.GetPageCount(), kept.report.GetPageCount());
        EXPECT_EQ(stream.report.GetBarCount(), kept.report.GetBarCount());
        EXPECT_EQ(kept.report.GetBarCount(), c.shape.Wide ? 2 : 1);
        EXPECT_FALSE(stream.report.Prepared());
        if (c.shape.TwoPass) {
            EXPECT_GT(counted, 4);
            EXPECT_EQ(countedWithPicture, 0);
            EXPECT_EQ(firstPassBytes, 0);
        }
        EXPECT_GT(written, 4);
        // (A single pass that meets a second bar counts the rest without pictures.)
        if (!c.shape.Wide || c.shape.TwoPass) {
            EXPECT_EQ(writtenWithoutPicture, 0);
        }
        // One bar in print order: every page went to the file when it ended; none waited on
        // disk but the last, kept for the places never made.
        int withPicture = 0;
        for (const auto& page : stream.report.Pages())
            withPicture += page->HasPicture() ? 1 : 0;
        if (!c.shape.Wide) {
            EXPECT_LE(stream.report.Pages().SpilledCount(), 1);
            EXPECT_EQ(withPicture, 1);
        }
    }
}

TEST_F(PageStream, AFailedRunLeavesNoFile) {
    OrdersReport stream({300, false, true});
    const QString target = dir.filePath(QStringLiteral("failed.pdf"));
    // The data set is closed after the first page of the final pass: generation fails.
    stream.report.OnEndPage.Bind(&stream.report, [&](QObject*, int page, int) {
        if (stream.report.PassNo() == 2 && page == 2)
            throw EDatabaseError(QStringLiteral("the connection was lost"));
    });
    EXPECT_THROW(stream.report.PrepareToPdf(target), EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(PageStream, TheToolWritesWhatPrintingThePreparedReportWrites) {
    const QString tool = binaryPath(QStringLiteral("bin/kwreport"));
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "the kwreport tool is not built";
    const QString database = ordersDatabase(300);
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        const QString pdf = dir.filePath(QStringLiteral("tool.pdf"));
        const QString pgx = dir.filePath(QStringLiteral("tool.pgx"));
        for (const QString& out : {pdf, pgx}) {
            QStringList args = {QStringLiteral("auto"),
                                QStringLiteral("--db"),
                                database,
                                QStringLiteral("--sql"),
                                QStringLiteral("SELECT * FROM orders ORDER BY OrderNo"),
                                QStringLiteral("--header"),
                                QStringLiteral("%A%CHarbour orders"),
                                QStringLiteral("--footer"),
                                QStringLiteral("%A%RPage %PN of %PC"),
                                QStringLiteral("-o"),
                                out};
            if (twoPass)
                args << QStringLiteral("--two-pass");
            QByteArray said;
            ASSERT_EQ(runProgram(tool, args, &said), 0) << said.constData();
        }
        TKwPrintBaseComponent prepared;
        prepared.LoadFromFile(pgx);
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        printToPdf(prepared, printed);
        const std::vector<std::string> expected = pdfPages(printed);
        ASSERT_GT(expected.size(), 4u);
        EXPECT_EQ(pdfPages(pdf), expected);
        if (twoPass) {
            // The last page knows the page count.
            EXPECT_TRUE(std::regex_search(expected.back(), std::regex("Page ([0-9]+) of \\1\\b")))
                << expected.back();
        }
    }
}
