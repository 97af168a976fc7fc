// Prepared-report files written and read by the print component.
#include "print/PgxFile.h"
#include "print/PrintKw.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "print/KwFrame.h"

#include "PrintTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Bar b holds pagesPerBar[b] pages; each page shows its place.
class GridComponent : public TKwPrintBaseComponent {
public:
    std::vector<int> pagesPerBar;

    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (std::size_t bar = 0; bar < pagesPerBar.size(); ++bar) {
            for (int page = 0; page < pagesPerBar[bar]; ++page) {
                StartPage(bar > 0 && page == 0);
                Canvas()->TextOut(50, CurrentY,
                                  QStringLiteral("page %1 bar %2").arg(page).arg(bar));
                Canvas()->Rectangle(40, 40, 200 + page * 10, 100 + int(bar) * 10);
            }
        }
        EndDoc();
    }
};

QByteArray headerBytes(const TKwPrintBaseComponent& c, int pages, int bars) {
    test::ByteBuilder b;
    b.str(pgxSignature().toLatin1()).str(QByteArray(200, ' '));
    b.str(c.KwProperty()->Author().toLatin1()).str(c.KwProperty()->Keywords().toLatin1());
    b.str(c.KwProperty()->Subject().toLatin1()).str(c.KwProperty()->Title().toLatin1());
    b.i32(pages).i32(bars);
    return b.bytes;
}

QByteArray recordBytes(const TPageInfo& p) {
    test::ByteBuilder b;
    b.i32(p.PageIndex).i32(p.BarIndex).i32(p.PageWidth()).i32(p.PageHeight());
    b.i32(p.LeftMargin).i32(p.RightMargin).i32(p.TopMargin).i32(p.BottomMargin);
    b.raw(p.Metafile()->Data());
    return b.bytes;
}

class PreparedReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        report.SetAnimatedStatus(false);
        report.KwProperty()->SetAuthor(QStringLiteral("Ann"));
        report.KwProperty()->SetKeywords(QStringLiteral("k1, k2"));
        report.KwProperty()->SetSubject(QStringLiteral("Subject"));
        report.KwProperty()->SetTitle(QStringLiteral("Title"));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    GridComponent report;
};

TEST_F(PreparedReportTest, RecordsArePageMajorAndGapsRepeatTheLastPage) {
    report.pagesPerBar = {3, 3};
    report.Prepare();
    report.SaveToFile(path("grid.pgx"));
    QByteArray expected = headerBytes(report, 3, 2);
    for (const char* place : {"0.0", "0.1", "1.0", "1.1", "2.0", "2.1"}) {
        const int pageIndex = place[0] - '0';
        const int barIndex = place[2] - '0';
        expected += recordBytes(*report.FindPage(pageIndex, barIndex));
    }
    EXPECT_EQ(test::readFile(path("grid.pgx")).toHex(), expected.toHex());

    // A bar shorter than the others: its missing places repeat the store's last page, with
    // that page's own indices.
    report.pagesPerBar = {3, 1};
    report.Prepare();
    report.SaveToFile(path("short.pgx"));
    const TPageInfo& last = *report.Pages().Last();
    ASSERT_EQ(last.PageIndex, 0);
    expected = headerBytes(report, 3, 2);
    expected += recordBytes(*report.Pages()[0]) + recordBytes(last);
    expected += recordBytes(*report.Pages()[1]) + recordBytes(last);
    expected += recordBytes(*report.Pages()[2]) + recordBytes(last);
    EXPECT_EQ(test::readFile(path("short.pgx")).toHex(), expected.toHex());
}

TEST_F(PreparedReportTest, EmptyStoreWritesOnePageNoBarsAndNoRecords) {
    report.pagesPerBar = {};
    report.Prepare();
    report.SaveToFile(path("empty.pgx"));
    EXPECT_EQ(test::readFile(path("empty.pgx")).toHex(), headerBytes(report, 1, 0).toHex());

    GridComponent loaded;
    loaded.LoadFromFile(path("empty.pgx"));
    EXPECT_TRUE(loaded.Prepared());
    EXPECT_EQ(loaded.Pages().Count(), 0);
    EXPECT_EQ(loaded.GetPageCount(), 1);
}

TEST_F(PreparedReportTest, AnUnpreparedStoreWritesNothing) {
    TKwPrintBaseComponent base; // its Generate lays nothing out
    base.SaveToFile(path("none.pgx"));
    EXPECT_FALSE(QFile::exists(path("none.pgx")));
}

TEST_F(PreparedReportTest, ReadBackGivesTheSamePagesAndProperties) {
    report.pagesPerBar = {2, 2};
    report.KwProperty()->Comments()->SetText(QStringLiteral("not stored"));
    report.Prepare();
    report.SaveToFile(path("round.pgx"));

    GridComponent loaded;
    loaded.KwProperty()->Comments()->SetText(QStringLiteral("mine"));
    loaded.SetCurPage(5);
    loaded.LoadFromFile(path("round.pgx"));
    EXPECT_TRUE(loaded.Prepared());
    EXPECT_EQ(loaded.KwProperty()->Author(), QStringLiteral("Ann"));
    EXPECT_EQ(loaded.KwProperty()->Keywords(), QStringLiteral("k1, k2"));
    EXPECT_EQ(loaded.KwProperty()->Subject(), QStringLiteral("Subject"));
    EXPECT_EQ(loaded.KwProperty()->Title(), QStringLiteral("Title"));
    EXPECT_EQ(loaded.KwProperty()->Comments()->Text().trimmed(), QStringLiteral("mine"));
    EXPECT_EQ(loaded.CurPage(), 5);
    ASSERT_EQ(loaded.Pages().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TPageInfo& a = *report.FindPage(i / 2, i % 2);
        const TPageInfo& b = *loaded.Pages()[i];
        EXPECT_EQ(recordBytes(a).toHex(), recordBytes(b).toHex()) << i;
    }
    // Saving the loaded store again gives the same file.
    loaded.SaveToFile(path("again.pgx"));
    EXPECT_EQ(test::readFile(path("again.pgx")), test::readFile(path("round.pgx")));
}

TEST_F(PreparedReportTest, TruncatedFileKeepsThePagesReadSoFar) {
    report.pagesPerBar = {3};
    report.Prepare();
    report.SaveToFile(path("full.pgx"));
    const QByteArray full = test::readFile(path("full.pgx"));
    const int cut = int(headerBytes(report, 3, 1).size() + recordBytes(*report.Pages()[0]).size() +
                        recordBytes(*report.Pages()[1]).size() / 2);
    QFile truncated(path("cut.pgx"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(full.left(cut));
    truncated.close();

    GridComponent loaded;
    EXPECT_THROW(loaded.LoadFromFile(path("cut.pgx")), EInOutError);
    EXPECT_FALSE(loaded.Prepared());
    ASSERT_EQ(loaded.Pages().Count(), 1);
    EXPECT_EQ(loaded.Pages()[0]->Metafile()->Data(), report.Pages()[0]->Metafile()->Data());
}

TEST_F(PreparedReportTest, APageOutsideTheFilesGridIsInvalid) {
    // A second record claiming page 30,000 of a two-page file would print and save that
    // many sheets.
    report.pagesPerBar = {2};
    report.Prepare();
    report.SaveToFile(path("two.pgx"));
    QByteArray bytes = test::readFile(path("two.pgx"));
    const qsizetype second =
        headerBytes(report, 2, 1).size() + recordBytes(*report.Pages()[0]).size();
    qToLittleEndian<qint32>(30000, bytes.data() + second);
    QFile lying(path("lying.pgx"));
    ASSERT_TRUE(lying.open(QIODevice::WriteOnly));
    lying.write(bytes);
    lying.close();

    GridComponent loaded;
    EXPECT_THROW(loaded.LoadFromFile(path("lying.pgx")), EPgxReadError);
    EXPECT_FALSE(loaded.Prepared());
    ASSERT_EQ(loaded.Pages().Count(), 1);
    EXPECT_EQ(loaded.GetPageCount(), 1);
}

TEST_F(PreparedReportTest, FilesThatCannotBeOpenedOrCreatedRaise) {
    report.pagesPerBar = {1};
    report.Prepare();
    EXPECT_THROW(report.LoadFromFile(path("missing.pgx")), EFOpenError);
    EXPECT_TRUE(report.Prepared()); // the store stays as it was
    EXPECT_EQ(report.Pages().Count(), 1);

    EXPECT_THROW(report.SaveToFile(path("no/such/folder/x.pgx")), EFCreateError);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    EXPECT_THROW(report.SaveToFile(path("taken")), EFCreateError);
    EXPECT_TRUE(QFileInfo(path("taken")).isDir());
}

TEST_F(PreparedReportTest, SavingReplacesAnExistingFileWhole) {
    QFile old(path("old.pgx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    report.pagesPerBar = {1};
    report.Prepare();
    report.SaveToFile(path("old.pgx"));
    EXPECT_EQ(test::readFile(path("old.pgx")).size(),
              headerBytes(report, 1, 1).size() + recordBytes(*report.Pages()[0]).size());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pgx")});
}

} // namespace
} // namespace kw
