// kwreport render as a program: the example definitions to PNG pages, a prepared report and
// PDF (read back by pdftotext), and its usage errors.

#include "TestSupport.h"

#include "platform/data/Database.h"

#include <QDir>
#include <QFileInfo>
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

// A PDF that cannot be written fails the command with the path named, for render and auto.
TEST(RenderCommand, UnwritablePdfFailsTheCommand) {
    const QString database = sampleDatabasePath();
    if (database.isEmpty())
        GTEST_SKIP() << "the sample database is not built";
    QTemporaryDir dir;
    const QStringList commands[] = {
        {QStringLiteral("render"), definition("SimpleLst"), QStringLiteral("--db"), database,
         QStringLiteral("--dataset"), QStringLiteral("Customers=SELECT * FROM CUSTOMER")},
        {QStringLiteral("auto"), QStringLiteral("--db"), database, QStringLiteral("--sql"),
         QStringLiteral("SELECT * FROM CUSTOMER")},
    };
    const QString outputs[] = {dir.filePath(QStringLiteral("no/such/folder/out.pdf")),
                               dir.filePath(QStringLiteral("folder.pdf"))};
    ASSERT_TRUE(QDir().mkpath(outputs[1]));
    for (const QStringList& command : commands) {
        for (const QString& pdf : outputs) {
            SCOPED_TRACE((command.first() + QLatin1Char(' ') + pdf).toStdString());
            QByteArray output;
            EXPECT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                                       command + QStringList{QStringLiteral("-o"), pdf}, &output),
                      1)
                << output.toStdString();
            EXPECT_TRUE(output.contains(pdf.toUtf8())) << output.toStdString();
            EXPECT_FALSE(output.contains(" page")) << output.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(outputs[0]));
    EXPECT_TRUE(QFileInfo(outputs[1]).isDir());
}

// The calculation rows of an auto report give the count, sum, average, lowest and highest
// of the records of their group and of the report, as SQL does.
TEST(RenderCommand, AutoCalculationRowsEqualThoseOfTheirRecords) {
    const QString database = sampleDatabasePath();
    if (database.isEmpty() || !test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "the sample database or pdftotext is missing";
    struct Case {
        const char* type;
        const char* groups; // the group rows' values, then the report's
    };
    const Case cases[] = {
        {"count", "2 3 5"},    {"sum", "-10 15 5"},   {"average", "-5 5 1"},
        {"lowest", "-7 1 -7"}, {"highest", "-3 9 9"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromLatin1(c.type);
        const QString pdf = dir.filePath(type + QStringLiteral(".pdf"));
        QByteArray output;
        ASSERT_EQ(
            test::runProgram(
                QStringLiteral(KW_TOOL_PATH),
                {QStringLiteral("auto"), QStringLiteral("--db"), database, QStringLiteral("--sql"),
                 QStringLiteral("SELECT 1 AS G, -3 AS V UNION ALL SELECT 1, -7 UNION ALL "
                                "SELECT 2, 5 UNION ALL SELECT 2, 9 UNION ALL SELECT 2, 1"),
                 QStringLiteral("--calc"), QStringLiteral("grp=|V|%1|G|0|0").arg(type),
                 QStringLiteral("--calc"), QStringLiteral("all=|V|%1||1|1").arg(type),
                 QStringLiteral("-o"), pdf},
                &output),
            0)
            << output.toStdString();
        QByteArray text;
        ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-raw"), pdf, QStringLiteral("-")}, &text),
                  0);
        QStringList values;
        for (const QByteArray& line : text.split('\n')) {
            const QString l = QString::fromUtf8(line).simplified();
            for (const QString& word : l.split(u' ', Qt::SkipEmptyParts))
                if (word.startsWith(QLatin1String("grp=")) ||
                    word.startsWith(QLatin1String("all=")))
                    values << word.mid(4);
        }
        // The last row closes the second group and the report.
        EXPECT_EQ(values.join(u' '), QString::fromLatin1(c.groups)) << text.toStdString();
    }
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
