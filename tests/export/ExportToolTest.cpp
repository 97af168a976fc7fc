// kwreport export: a prepared report exported from the command line.
#include "ExportTestSupport.h"

#include "print/KwExample.h"

#include <QDir>
#include <QFileInfo>

using namespace kw;
using namespace kw::exporttest;

class ExportTool : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        tool = test::binaryPath(QStringLiteral("bin/kwreport"));
        if (!QFileInfo(tool).isExecutable())
            GTEST_SKIP() << "the kwreport tool is not built";
        TKwExampleReport example;
        example.SetAnimatedStatus(false);
        example.Prepare();
        pageCount = example.GetPageCount();
        barCount = example.GetBarCount();
        example.SaveToFile(path(QStringLiteral("example.pgx")));
    }
    int run(const QStringList& args, QByteArray* output) {
        return test::runProgram(tool, QStringList{QStringLiteral("export")} + args, output);
    }
    QString tool;
    int pageCount = 0;
    int barCount = 0;
};

TEST_F(ExportTool, EveryTypeWritesItsFileAndPrintsItsName) {
    const QString pgx = path(QStringLiteral("example.pgx"));
    for (const char* type :
         {"txt", "csv", "html", "xml", "xls", "wk1", "wq1", "rtf", "pdf", "vpdf", "emf", "wmf"}) {
        SCOPED_TRACE(type);
        const QString out = path(QStringLiteral("example.") + QLatin1String(type));
        QByteArray output;
        ASSERT_EQ(
            run({pgx, QStringLiteral("--type"), QLatin1String(type), QStringLiteral("-o"), out},
                &output),
            0)
            << output.constData();
        EXPECT_EQ(output.trimmed(), QFileInfo(out).absoluteFilePath().toUtf8());
        EXPECT_GT(QFileInfo(out).size(), 0);
    }
    // The text export holds every page's footer, pages in order.
    const QByteArray text = test::readFile(path(QStringLiteral("example.txt")));
    qsizetype at = 0;
    for (int page = 1; page <= pageCount; ++page) {
        const QByteArray footer =
            "Page " + QByteArray::number(page) + " of " + QByteArray::number(pageCount) + ", bar 1";
        const qsizetype found = text.indexOf(footer, at);
        EXPECT_GE(found, at) << footer.constData();
        at = std::max(at, found);
    }
}

TEST_F(ExportTool, PagesAndSeparateFilesFollowTheSetupDialog) {
    QByteArray output;
    ASSERT_EQ(
        run({path(QStringLiteral("example.pgx")), QStringLiteral("--type"), QStringLiteral("csv"),
             QStringLiteral("--pages"), QStringLiteral("2-3,9"), QStringLiteral("--separate"),
             QStringLiteral("-o"), path(QStringLiteral("sheet.csv"))},
            &output),
        0)
        << output.constData();
    QStringList expected;
    for (int page : {1, 2})
        for (int bar = 0; bar < barCount; ++bar)
            expected << QFileInfo(path(QStringLiteral("sheet%1_%2.csv").arg(page).arg(bar)))
                            .absoluteFilePath();
    EXPECT_EQ(QString::fromUtf8(output).trimmed().split(QLatin1Char('\n')), expected);
    EXPECT_TRUE(test::readFile(path(QStringLiteral("sheet1_0.csv"))).contains("Page 2 of"));

    struct Case {
        QStringList args;
        int exit;
        const char* message;
    } cases[] = {
        {{path(QStringLiteral("example.pgx")), "--type", "doc", "-o", "x.doc"}, 2, "unknown type"},
        {{path(QStringLiteral("example.pgx")), "--type", "csv"}, 2, "-o"},
        {{path(QStringLiteral("example.pgx")), "--type", "csv", "--pages", "77", "-o", "x.csv"},
         2,
         "no page"},
        {{path(QStringLiteral("missing.pgx")), "--type", "csv", "-o",
          path(QStringLiteral("x.csv"))},
         1,
         "missing.pgx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args, &output), c.exit) << c.message;
        EXPECT_TRUE(output.contains(c.message)) << output.constData();
    }
}

// The example document in every format, opened by the readers its users have.
TEST_F(ExportTool, ExampleDocumentOpensInOutsideReaders) {
    const QString pgx = path(QStringLiteral("example.pgx"));
    QByteArray output;
    for (const char* type : {"html", "xml", "xls", "wk1", "rtf", "pdf", "vpdf", "wmf"})
        ASSERT_EQ(run({pgx, QStringLiteral("--type"), QLatin1String(type), QStringLiteral("-o"),
                       path(QStringLiteral("ex-%1.%1").arg(QLatin1String(type)))},
                      &output),
                  0)
            << output.constData();
    const auto file = [&](const char* type) {
        return path(QStringLiteral("ex-%1.%1").arg(QLatin1String(type)));
    };
    if (test::haveProgram(QStringLiteral("xmllint"))) {
        EXPECT_EQ(test::runProgram(QStringLiteral("xmllint"),
                                   {QStringLiteral("--noout"), file("xml")}, &output),
                  0)
            << output.constData();
        EXPECT_EQ(test::runProgram(
                      QStringLiteral("xmllint"),
                      {QStringLiteral("--html"), QStringLiteral("--noout"), file("html")}, &output),
                  0);
        EXPECT_TRUE(output.isEmpty()) << output.constData();
    }
    if (test::haveProgram(QStringLiteral("qpdf")) &&
        test::haveProgram(QStringLiteral("pdftotext"))) {
        for (const char* type : {"pdf", "vpdf"}) {
            EXPECT_EQ(test::runProgram(QStringLiteral("qpdf"),
                                       {QStringLiteral("--check"), file(type)}, &output),
                      0)
                << output.constData();
            ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                                       {file(type), QStringLiteral("-")}, &output),
                      0);
            EXPECT_TRUE(output.contains("Price list") && output.contains("P-1000") &&
                        output.contains("Clearglass Works"))
                << type;
        }
    }
    if (test::haveProgram(QStringLiteral("wmf2svg"))) {
        EXPECT_EQ(test::runProgram(
                      QStringLiteral("wmf2svg"),
                      {QStringLiteral("-o"), path(QStringLiteral("ex.svg")), file("wmf")}, &output),
                  0)
            << output.constData();
        EXPECT_GT(QFileInfo(path(QStringLiteral("ex.svg"))).size(), 1000);
    }
    if (!test::haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString out = path(QStringLiteral("office"));
    ASSERT_TRUE(convertWithOffice({file("xls"), file("wk1"), file("rtf")},
                                  QStringLiteral("txt:Text (encoded):UTF8"), out, &output))
        << output.constData();
    ASSERT_TRUE(convertWithOffice({file("xls"), file("wk1")},
                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out,
                                  &output))
        << output.constData();
    for (const char* name : {"ex-xls.csv", "ex-wk1.csv", "ex-rtf.txt"}) {
        const QByteArray text = test::readFile(out + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(text.contains("P-1000") && text.contains("Clearglass Works") &&
                    text.contains("Total value"))
            << name;
    }
}

// What went wrong, where, and which files are complete.
TEST_F(ExportTool, FailuresNameTheFileTheCauseAndTheFilesWritten) {
    const QString pgx = path(QStringLiteral("example.pgx"));
    ASSERT_GE(pageCount, 2);
    QByteArray output;
    // The second page's file cannot be created: the first page's files are complete.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sheet1_0.csv")));
    EXPECT_EQ(
        run({pgx, QStringLiteral("--type"), QStringLiteral("csv"), QStringLiteral("--separate"),
             QStringLiteral("-o"), path(QStringLiteral("sheet.csv"))},
            &output),
        1);
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("Cannot create the file \"") +
                              QDir::toNativeSeparators(path(QStringLiteral("sheet1_0.csv"))) +
                              QStringLiteral("\": a folder of that name exists.")))
        << output.constData();
    QStringList listed;
    for (int bar = 0; bar < barCount; ++bar)
        listed << QStringLiteral("  ") +
                      QFileInfo(path(QStringLiteral("sheet0_%1.csv").arg(bar))).absoluteFilePath();
    EXPECT_TRUE(text.contains(QStringLiteral("Files written before the error:\n") +
                              listed.join(QLatin1Char('\n'))))
        << output.constData();

    struct Case {
        QStringList args;
        QString message;
    } cases[] = {
        // A prepared report cut short: its name and what is wrong with it.
        {{path(QStringLiteral("short.pgx")), "--type", "txt", "-o", path(QStringLiteral("x.txt"))},
         QStringLiteral("Cannot read the prepared report \"") +
             QDir::toNativeSeparators(path(QStringLiteral("short.pgx"))) + QStringLiteral("\": ")},
        // The page drawing into a folder that does not exist.
        {{pgx, "--type", "vpdf", "-o", path(QStringLiteral("missing/x.pdf"))},
         QStringLiteral("Cannot create the file \"") +
             QDir::toNativeSeparators(path(QStringLiteral("missing/x.pdf"))) +
             QStringLiteral("\": the folder \"") +
             QDir::toNativeSeparators(path(QStringLiteral("missing"))) +
             QStringLiteral("\" does not exist.")},
    };
    QFile cut(path(QStringLiteral("short.pgx")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(test::readFile(pgx).left(60));
    cut.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(run(c.args, &output), 1);
        EXPECT_TRUE(QString::fromUtf8(output).contains(c.message)) << output.constData();
    }
}
