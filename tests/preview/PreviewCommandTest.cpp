// The "kwreport preview" command, run as a program: hits of --find and pictures of the
// window without a display.
#include "PreviewFixture.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw::test {
namespace {

class PreviewCommand : public ::testing::Test {
protected:
    void SetUp() override {
        tool = binaryPath(QStringLiteral("bin/kwreport"));
        if (!QFileInfo::exists(tool))
            GTEST_SKIP() << "the kwreport tool is not built in this tree";
        ASSERT_TRUE(dir.isValid());
        pgx = dir.filePath(QStringLiteral("orders.pgx"));
        LinesReport report(2, 2, [](int page, int bar) {
            QStringList lines{QStringLiteral("Orders of week %1").arg(page + 10)};
            if (bar == 0)
                lines << QStringLiteral("Напильник плоский, 3 шт.");
            if (page == 1)
                lines << QStringLiteral("напильник круглый");
            return lines;
        });
        report.Prepare();
        report.SaveToFile(pgx);
    }

    int run(const QStringList& args, QByteArray* output) {
        return runProgram(tool, QStringList{QStringLiteral("preview"), pgx} + args, output);
    }

    QString tool;
    QTemporaryDir dir;
    QString pgx;
};

TEST_F(PreviewCommand, FindPrintsEveryHitInDocumentOrder) {
    QByteArray output;
    ASSERT_EQ(run({QStringLiteral("--find"), QStringLiteral("НАПИЛЬНИК"), QStringLiteral("--grab"),
                   dir.filePath(QStringLiteral("find.png"))},
                  &output),
              0)
        << output.constData();
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    const QStringList hits = lines.filter(QStringLiteral("page "));
    EXPECT_EQ(hits, (QStringList{QStringLiteral("page 1, bar 1: Напильник плоский, 3 шт."),
                                 QStringLiteral("page 2, bar 1: Напильник плоский, 3 шт."),
                                 QStringLiteral("page 2, bar 1: напильник круглый"),
                                 QStringLiteral("page 2, bar 2: напильник круглый")}));
}

TEST_F(PreviewCommand, FindWithoutAHitSaysSoAndFails) {
    const struct {
        const char* language;
        const char* said;
    } cases[] = {{"en", "No matches"}, {"de", "Keine Treffer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QByteArray output;
        EXPECT_EQ(run({QStringLiteral("--find"), QStringLiteral("lawnmower"),
                       QStringLiteral("--language"), QLatin1String(c.language),
                       QStringLiteral("--grab"), dir.filePath(QStringLiteral("none.png"))},
                      &output),
                  1);
        EXPECT_TRUE(
            QString::fromUtf8(output).split(QLatin1Char('\n')).contains(QString::fromUtf8(c.said)))
            << output.constData();
        EXPECT_FALSE(output.contains("page "));
    }
}

TEST_F(PreviewCommand, AFileThatIsNoPreparedReportIsNamedInTheMessage) {
    const QString text = dir.filePath(QStringLiteral("letter.pgx"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Dear customer, your order has been shipped.\n");
    file.close();
    QByteArray output;
    EXPECT_EQ(runProgram(tool,
                         {QStringLiteral("preview"), text, QStringLiteral("--grab"),
                          dir.filePath(QStringLiteral("x.png"))},
                         &output),
              1);
    EXPECT_TRUE(output.contains("letter.pgx\" is not a prepared report.")) << output.constData();
}

TEST_F(PreviewCommand, GrabDrawsTheWindowAtTheSizeAsked) {
    struct Case {
        QStringList args;
        QSize size;
    };
    const Case cases[] = {
        {{}, QSize(1280, 800)},
        {{QStringLiteral("--size"), QStringLiteral("900x600"), QStringLiteral("--zoom"),
          QStringLiteral("page"), QStringLiteral("--language"), QStringLiteral("de")},
         QSize(900, 600)},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString png = dir.filePath(QStringLiteral("window%1.png").arg(++n));
        QByteArray output;
        ASSERT_EQ(run(c.args + QStringList{QStringLiteral("--grab"), png}, &output), 0)
            << output.constData();
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
    }
}

TEST_F(PreviewCommand, RefusesWrongArguments) {
    const QStringList wrong[] = {{QStringLiteral("--zoom"), QStringLiteral("huge")},
                                 {QStringLiteral("--page"), QStringLiteral("0")},
                                 {QStringLiteral("--language"), QStringLiteral("xx")},
                                 {QStringLiteral("--size"), QStringLiteral("10x10")},
                                 {QStringLiteral("--lens"), QStringLiteral("150")}};
    for (const QStringList& args : wrong) {
        QByteArray output;
        EXPECT_EQ(run(args, &output), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
    QByteArray output;
    EXPECT_EQ(runProgram(tool,
                         {QStringLiteral("preview"), dir.filePath(QStringLiteral("none.pgx")),
                          QStringLiteral("--grab"), dir.filePath(QStringLiteral("x.png"))},
                         &output),
              1);
}

} // namespace
} // namespace kw::test
