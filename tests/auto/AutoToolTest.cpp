#include "AutoTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace kw;
using namespace kw::test;

namespace {

class AutoTool : public ::testing::Test {
protected:
    void SetUp() override {
        tool = binaryPath(QStringLiteral("bin/kwreport"));
        database = binaryPath(QStringLiteral("data/kwdemos.sqlite"));
        if (!QFileInfo::exists(tool) || !QFileInfo::exists(database))
            GTEST_SKIP() << "the kwreport tool or the sample database is not built";
        // A copy, so that nothing the tool might do can touch the shared sample database.
        copy = dir.filePath(QStringLiteral("sample.sqlite"));
        ASSERT_TRUE(QFile::copy(database, copy));
    }
    int run(const QStringList& args, QByteArray* output = nullptr) {
        return runProgram(tool, QStringList{QStringLiteral("auto")} + args, output);
    }
    // The rows of a statement on the copy, each row's columns joined by "|".
    QStringList sql(const QString& statement) {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("auto_tool_test"));
            db.setDatabaseName(copy);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("auto_tool_test"));
        return rows;
    }
    // Every text of every page of a prepared report.
    QStringList textsOfFile(const QString& pgx) {
        TKwPrintBaseComponent report;
        report.LoadFromFile(pgx);
        QStringList texts;
        for (const auto& page : report.Pages())
            texts << textsOf(*page);
        return texts;
    }

    QTemporaryDir dir;
    QString tool, database, copy;
};

} // namespace

TEST_F(AutoTool, QueryWithSubtotalsMatchesTheDatabase) {
    const QString pgx = dir.filePath(QStringLiteral("orders.pgx"));
    QByteArray output;
    ASSERT_EQ(run({"--db", copy, "--sql",
                   "SELECT CustNo, OrderNo, ItemsTotal FROM ORDERS WHERE CustNo < :Limit "
                   "ORDER BY CustNo, OrderNo",
                   "--param", "Limit=1100", "--calc", "Subtotal:|ItemsTotal|sum|CustNo|1|2",
                   "--autofit", "-o", pgx},
                  &output),
              0)
        << output.constData();
    EXPECT_TRUE(output.startsWith("1 page, 1 bar, ")) << output.constData();
    const QStringList texts = textsOfFile(pgx);
    // One subtotal per customer, each the sum the database computes.
    const QStringList sums = sql(QStringLiteral(
        "SELECT CustNo, SUM(ItemsTotal) FROM ORDERS WHERE CustNo < 1100 GROUP BY CustNo "
        "ORDER BY CustNo"));
    ASSERT_GT(sums.size(), 3);
    EXPECT_EQ(texts.count(QStringLiteral("Subtotal:")), sums.size());
    qsizetype from = 0;
    for (const QString& row : sums) {
        const double expected = row.section(QLatin1Char('|'), 1).toDouble();
        const qsizetype at = texts.indexOf(QStringLiteral("Subtotal:"), from);
        ASSERT_GE(at, 0);
        EXPECT_NEAR(texts.value(at + 1).toDouble(), expected, 0.005) << row.toStdString();
        from = at + 1;
    }
}

TEST_F(AutoTool, PdfThroughThePdfPrinterWithPageOfPages) {
    if (!haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    QByteArray output;
    ASSERT_EQ(run({"--db", copy, "--sql", "SELECT OrderNo, CustNo, SaleDate FROM ORDERS",
                   "--footer", "%A%RPage %PN of %PC", "--two-pass", "--title", "Customers 100%",
                   "--row-style", "brick", "-o", pdf},
                  &output),
              0)
        << output.constData();
    QByteArray text;
    ASSERT_EQ(runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text),
              0);
    const int pages = QString::fromUtf8(output).section(QLatin1Char(' '), 0, 0).toInt();
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(text.contains("Customers 100%"));
    EXPECT_TRUE(text.contains("SaleDate"));
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages).toUtf8()));
}

TEST_F(AutoTool, ArchivePdfCarriesItsMetadataAndChecksClean) {
    const QString pdf = dir.filePath(QStringLiteral("archive.pdf"));
    QByteArray output;
    ASSERT_EQ(run({"--db", copy, "--sql", "SELECT Company, City FROM CUSTOMER", "--title",
                   "Customers", "--pdfa", "-o", pdf},
                  &output),
              0)
        << output.constData();
    const QByteArray bytes = readFile(pdf);
    EXPECT_TRUE(bytes.contains("<pdfaid:part>2</pdfaid:part>"));
    EXPECT_TRUE(bytes.contains("/OutputIntents"));
    // Without the switch the file is plain PDF.
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    ASSERT_EQ(run({"--db", copy, "--sql", "SELECT Company FROM CUSTOMER", "-o", plain}), 0);
    EXPECT_FALSE(readFile(plain).contains("/OutputIntents"));
    if (!haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is not installed (scripts/install-deps.sh installs it)";
    QByteArray check;
    EXPECT_EQ(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &check), 0)
        << check.constData();
}

TEST_F(AutoTool, TextFileInTheOemCodePage) {
    const QString file = dir.filePath(QStringLiteral("dos.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xC9\xCD\xCD\xBB\r\n\xBA ok \xBA\r\n\xC8\xCD\xCD\xBC\r\n");
    out.close();
    const QString pgx = dir.filePath(QStringLiteral("dos.pgx"));
    ASSERT_EQ(run({"--text", file, "--codepage", "ascii", "-o", pgx}), 0);
    const QStringList texts = textsOfFile(pgx);
    // Box drawing of code page 437 or 866 (both have it at these bytes).
    EXPECT_TRUE(texts.contains(QStringLiteral("╔══╗")));
    EXPECT_TRUE(texts.contains(QStringLiteral("║ ok ║")));
}

TEST_F(AutoTool, PivotTotalsMatchTheDatabase) {
    const QString pgx = dir.filePath(QStringLiteral("pivot.pgx"));
    QByteArray output;
    ASSERT_EQ(run({"--pivot", "--db", copy, "--sql",
                   "SELECT CustNo, SaleDate, AmountPaid FROM ORDERS WHERE CustNo < 1100", "--rows",
                   "CustNo", "--cols", "SaleDate:year", "--sum", "AmountPaid", "-o", pgx},
                  &output),
              0)
        << output.constData();
    const QStringList texts = textsOfFile(pgx);
    const QStringList years = sql(QStringLiteral(
        "SELECT substr(SaleDate, 1, 4) FROM ORDERS WHERE CustNo < 1100 GROUP BY 1 ORDER BY 1"));
    for (const QString& year : years)
        EXPECT_TRUE(texts.contains(year)) << year.toStdString();
    const QStringList customers = sql(QStringLiteral(
        "SELECT CustNo FROM ORDERS WHERE CustNo < 1100 GROUP BY CustNo ORDER BY CustNo"));
    for (const QString& customer : customers)
        EXPECT_TRUE(texts.contains(customer)) << customer.toStdString();
}

TEST_F(AutoTool, MistakesAndWritingStatementsFail) {
    const QString out = dir.filePath(QStringLiteral("x.pgx"));
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--db", copy, "--sql", "SELECT * FROM CUSTOMER"}, 2},
        {{"--db", copy, "--sql", "SELECT * FROM CUSTOMER", "--recno", "all", "-o", out}, 2},
        {{"--db", copy, "--sql", "SELECT * FROM CUSTOMER", "--row-style", "plaid", "-o", out}, 2},
        {{"--db", copy, "--sql", "SELECT * FROM CUSTOMER", "--calc", "a|b", "-o", out}, 2},
        {{"--text", "x.txt", "--db", copy, "--sql", "SELECT 1", "-o", out}, 2},
        {{"--db", copy, "--sql", "SELECT * FROM NO_SUCH_TABLE", "-o", out}, 1},
        {{"--db", copy, "--sql", "DELETE FROM CUSTOMER", "-o", out}, 1},
        {{"--text", dir.filePath(QStringLiteral("missing.txt")), "-o", out}, 1},
    };
    for (const Case& c : cases) {
        QByteArray output;
        EXPECT_EQ(run(c.args, &output), c.exitCode) << c.args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
    // The delete did not happen.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")), QStringList{"50"});
}

TEST_F(AutoTool, AnEmptyOrInvalidDateIsAnEmptyCell) {
    sql(QStringLiteral("UPDATE ORDERS SET SaleDate = '' WHERE OrderNo = (SELECT MIN(OrderNo) "
                       "FROM ORDERS)"));
    sql(QStringLiteral("UPDATE ORDERS SET SaleDate = 'next week' WHERE OrderNo = (SELECT "
                       "MAX(OrderNo) FROM ORDERS)"));
    const QString pgx = dir.filePath(QStringLiteral("dates.pgx"));
    QByteArray output;
    ASSERT_EQ(run({"--db", copy, "--sql", "SELECT OrderNo, SaleDate FROM ORDERS ORDER BY OrderNo",
                   "-o", pgx},
                  &output),
              0)
        << output.constData();
    const QStringList texts = textsOfFile(pgx);
    const QStringList first = sql(QStringLiteral("SELECT MIN(OrderNo), MAX(OrderNo) FROM ORDERS"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(texts.contains(first[0].section(QLatin1Char('|'), 0, 0)));
    EXPECT_TRUE(texts.contains(first[0].section(QLatin1Char('|'), 1, 1)));
    EXPECT_FALSE(texts.contains(QStringLiteral("next week")));
}

TEST_F(AutoTool, PngFolderHoldsOnlyThePagesOfTheLastRun) {
    const QString folder = dir.filePath(QStringLiteral("pages"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files of the user's own stay, whatever their names.
    for (const char* name : {"keep.png", "page_notes.txt", "page_1_x.png"}) {
        QFile own(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    }
    const QString longFile = dir.filePath(QStringLiteral("long.txt"));
    {
        QFile out(longFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 150; ++i)
            out.write("ledger line " + QByteArray::number(i) + "\n");
    }
    const QString shortFile = dir.filePath(QStringLiteral("short.txt"));
    {
        QFile out(shortFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("one line\n");
    }
    ASSERT_EQ(run({"--text", longFile, "-o", folder}), 0);
    const QStringList pngs = QDir(folder).entryList({QStringLiteral("page_*.png")});
    ASSERT_GT(pngs.size(), 3);
    ASSERT_EQ(run({"--text", shortFile, "-o", folder}), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"keep.png", "page_0001_1.png", "page_1_x.png", "page_notes.txt"}));
}

TEST_F(AutoTool, TitleHeadsTextReportsAndFontReachesThePivot) {
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("first note\n");
    }
    const QString textPgx = dir.filePath(QStringLiteral("notes.pgx"));
    ASSERT_EQ(run({"--text", file, "--title", "Harbour notes", "-o", textPgx}), 0);
    EXPECT_TRUE(textsOfFile(textPgx).contains(QStringLiteral("Harbour notes")));

    const QString pivotPgx = dir.filePath(QStringLiteral("pivot.pgx"));
    ASSERT_EQ(run({"--pivot", "--db", copy, "--sql",
                   "SELECT CustNo, SaleDate, AmountPaid FROM ORDERS WHERE CustNo < 1100", "--rows",
                   "CustNo", "--cols", "SaleDate:year", "--sum", "AmountPaid", "--font",
                   "Courier New,14", "-o", pivotPgx}),
              0);
    TKwPrintBaseComponent report;
    report.LoadFromFile(pivotPgx);
    ASSERT_GT(report.Pages().Count(), 0);
    const QByteArray face(reinterpret_cast<const char*>(QStringLiteral("Courier New").utf16()),
                          2 * 11);
    EXPECT_TRUE(report.Pages()[0]->Metafile()->Data().contains(face));
}
