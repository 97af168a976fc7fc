// kwreport render as a program: the example definitions to PNG pages, a prepared report and
// PDF (read back by pdftotext), and its usage errors.

#include "TestSupport.h"

#include "platform/data/Database.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

QString definition(const char* name) {
    return test::binaryPath(QStringLiteral("data/reports/%1.kwr").arg(QString::fromLatin1(name)));
}

TEST(RenderCommand, WritesPicturesPreparedReportsAndPdf) {
    const QString database = sampleDatabasePath();
    if (database.isEmpty())
        GTEST_SKIP() << "the sample database is not built";
    QTemporaryDir dir;
    const QStringList common = {
        QStringLiteral("render"),
        definition("SimpleLst"),
        QStringLiteral("--db"),
        database,
        QStringLiteral("--dataset"),
        QStringLiteral("Customers=SELECT * FROM CUSTOMER WHERE Country = :C ORDER BY Company"),
        QStringLiteral("--param"),
        QStringLiteral("C=USA"),
        QStringLiteral("-o")};
    QByteArray output;
    ASSERT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               common + QStringList{dir.filePath(QStringLiteral("png"))}, &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(" 1 page, 1 bar, ")) << output.toStdString();
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("png"))).entryList(QDir::Files),
              QStringList{"page_001_0.png"});

    ASSERT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               common + QStringList{dir.filePath(QStringLiteral("list.pgx"))},
                               &output),
              0);
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("list.pgx"))).mid(4).startsWith("KWRP"));

    if (!test::haveProgram(QStringLiteral("pdftotext")))
        return;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH), common + QStringList{pdf}, &output), 0)
        << output.toStdString();
    QByteArray text;
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text),
              0);
    EXPECT_TRUE(text.contains("Customer list"));
    EXPECT_TRUE(text.contains("Page 1 of 1"));
    EXPECT_TRUE(text.contains("USA"));
    EXPECT_FALSE(text.contains("Italy"));
}

TEST(RenderCommand, RefusesIncompleteArgumentsAndMissingFiles) {
    QByteArray output;
    EXPECT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               {QStringLiteral("render"), definition("SimpleLst")}, &output),
              2);
    EXPECT_TRUE(output.contains("Usage: kwreport render"));
    EXPECT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               {QStringLiteral("render"), QStringLiteral("/no/such.kwr"),
                                QStringLiteral("--db"), QStringLiteral("KWDEMOS"),
                                QStringLiteral("--dataset"), QStringLiteral("A=SELECT 1"),
                                QStringLiteral("-o"), QStringLiteral("/tmp/x.pgx")},
                               &output),
              1);
    EXPECT_TRUE(output.contains("kwreport render: ")) << output.toStdString();
}

} // namespace
} // namespace kw
