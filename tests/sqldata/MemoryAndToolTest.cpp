// The in-memory data set with the cursor services every data set shares (field classes,
// bookmarks, MoveBy, data sources), and the "kwreport query" command.

#include "TestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Fields.h"
#include "platform/data/MemoryDataSet.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;

namespace {

TEST(MemoryDataSet, SharesFieldClassesBookmarksAndMoves) {
    setFormatSettings(FormatSettings());
    TMemoryDataSet data;
    data.LoadFromCsvText(QStringLiteral("Id,Price,Day,Ok,Name\n1,2.5,2025-03-04,true,one\n"
                                        "2,,2025-03-05,false,two\n3,7,,true,three\n"));
    ASSERT_TRUE(data.Active());
    EXPECT_NE(dynamic_cast<TIntegerField*>(data.FieldByName(u"Id")), nullptr);
    EXPECT_EQ(data.FieldByName(u"Day")->DisplayText(), QStringLiteral("3/4/2025"));
    EXPECT_EQ(data.FieldByName(u"Ok")->DisplayText(), QStringLiteral("True"));
    EXPECT_EQ(data.FieldByName(u"Price")->Alignment(), taRightJustify);
    EXPECT_EQ(data.FieldByName(u"Name")->Alignment(), taLeftJustify);

    TDataSource source;
    source.SetDataSet(&data);
    int changes = 0;
    source.OnDataChange = [&](TDataSource*, TField*) { ++changes; };

    EXPECT_EQ(data.MoveBy(2), 2);
    EXPECT_EQ(changes, 1); // one notification for the whole move
    EXPECT_EQ(data.FieldByName(u"Name")->AsString(), QStringLiteral("three"));
    EXPECT_EQ(data.FieldValues(u"Name").toText(), QStringLiteral("three"));
    EXPECT_THROW(data.FieldValues(u"Nope"), EDatabaseError);
    TBookmark third = data.GetBookmark();
    data.First();
    data.GotoBookmark(third);
    EXPECT_EQ(data.RecNo(), 3);
    EXPECT_EQ(data.MoveBy(5), 0);
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.MoveBy(-1), -1);
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_TRUE(data.BookmarkValid(third));
    data.EmptyDataSet();
    EXPECT_FALSE(data.BookmarkValid(third));
    EXPECT_THROW(data.GotoBookmark(third), EDatabaseError);
}

TEST(QueryCommand, PrintsRowsAndKeepsParametersAsData) {
    const QString tool = test::binaryPath(QStringLiteral("bin/kwreport"));
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "the kwreport tool is not built";
    QByteArray output;
    ASSERT_EQ(test::runProgram(tool,
                               {QStringLiteral("query"), QStringLiteral("KWDEMOS"),
                                QStringLiteral("SELECT COUNT(*) AS N FROM ORDERS")},
                               &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("  N\n") || output.contains("N\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("200\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("(1 row)")) << output.toStdString();

    ASSERT_EQ(test::runProgram(tool,
                               {QStringLiteral("query"), QStringLiteral("KWDEMOS"),
                                QStringLiteral("SELECT Company FROM CUSTOMER WHERE City = :City"),
                                QStringLiteral("--param"), QStringLiteral("City=x' OR '1'='1")},
                               &output),
              0);
    EXPECT_TRUE(output.contains("(0 rows)")) << output.toStdString();

    EXPECT_EQ(test::runProgram(
                  tool,
                  {QStringLiteral("query"), QStringLiteral("KWDEMOS"), QStringLiteral("SELEC 1")},
                  &output),
              1);
    EXPECT_TRUE(output.contains("syntax error")) << output.toStdString();
}

TEST(QueryCommand, ReadsWithoutChangingTheDatabase) {
    const QString tool = test::binaryPath(QStringLiteral("bin/kwreport"));
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "the kwreport tool is not built";
    const QString sample = sampleDatabasePath();
    ASSERT_FALSE(sample.isEmpty()) << "the sample database was not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(QFile::copy(sample, copy));
    QByteArray output;
    EXPECT_EQ(
        test::runProgram(
            tool, {QStringLiteral("query"), copy, QStringLiteral("DROP TABLE CUSTOMER")}, &output),
        1);
    EXPECT_TRUE(output.contains("readonly")) << output.toStdString();
    ASSERT_EQ(test::runProgram(tool,
                               {QStringLiteral("query"), copy,
                                QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMER")},
                               &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("50\n")) << output.toStdString();
}

} // namespace
