// The programs' command line: help, screenshots and preview pictures without a display,
// languages, and refused options.
#include "DemoSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kwdemo::test {
namespace {

QString program(const char* name) {
    return kw::test::binaryPath(QStringLiteral("bin/") + QString::fromLatin1(name));
}

TEST(DemoCommandLine, LanguageCodes) {
    const struct {
        const char* code;
        int language; // -1: refused
    } cases[] = {{"en", kw::lnEnglish},
                 {"RU", kw::lnRussian},
                 {"uk", kw::lnUkrainian},
                 {"de", kw::lnGerman},
                 {"fr", kw::lnFrench},
                 {"es", kw::lnSpanish},
                 {"it", -1},
                 {"", -1},
                 {"english", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto language = LanguageFromCode(QString::fromLatin1(c.code));
        EXPECT_EQ(language ? int(*language) : -1, c.language);
    }
}

TEST(DemoCommandLine, OptionsAreReadOrRefused) {
    const QStringList reports{QStringLiteral("first"), QStringLiteral("second")};
    const struct {
        QStringList arguments;
        bool error;
        int previewShot;
        QString file;
    } cases[] = {
        {{QStringLiteral("--screenshot"), QStringLiteral("a.png")}, false, -1, QString()},
        {{QStringLiteral("--preview-shot"), QStringLiteral("1:b.png")},
         false,
         1,
         QStringLiteral("b.png")},
        {{QStringLiteral("--preview-shot"), QStringLiteral("2:b.png")}, true, -1, QString()},
        {{QStringLiteral("--preview-shot"), QStringLiteral("1:")}, true, -1, QString()},
        {{QStringLiteral("--preview-shot"), QStringLiteral("x.png")}, true, -1, QString()},
        {{QStringLiteral("--language"), QStringLiteral("xx")}, true, -1, QString()},
        {{QStringLiteral("--unknown")}, true, -1, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const DemoOptions options =
            ParseDemoOptions(QStringList{QStringLiteral("demo")} + c.arguments,
                             QStringLiteral("demo"), QStringLiteral("A demo."), reports);
        EXPECT_EQ(!options.Error.isEmpty(), c.error) << options.Error.toStdString();
        if (!c.error) {
            EXPECT_EQ(options.PreviewShot, c.previewShot);
            EXPECT_EQ(options.PreviewShotFile, c.file);
        }
    }
}

TEST(DemoCommandLine, TextFileIsTakenFromTheCurrentFolder) {
    // The file dialog that receives it reads names against its own folder.
    const DemoOptions options = ParseDemoOptions(
        {QStringLiteral("demo"), QStringLiteral("--text-file"), QStringLiteral("notes.txt")},
        QStringLiteral("demo"), QStringLiteral("A demo."), {});
    EXPECT_EQ(options.TextFile, QDir::current().absoluteFilePath(QStringLiteral("notes.txt")));
}

TEST(DemoCommandLine, ProgramsDocumentTheirOptions) {
    for (const char* name : {"cubedemo", "gridlistdemo", "reportdemo"}) {
        SCOPED_TRACE(name);
        QByteArray output;
        ASSERT_EQ(kw::test::runProgram(program(name), {QStringLiteral("--help")}, &output), 0);
        for (const char* option : {"--screenshot", "--language", "--preview-shot"})
            EXPECT_TRUE(output.contains(option)) << option;
        QByteArray refused;
        EXPECT_EQ(kw::test::runProgram(program(name),
                                       {QStringLiteral("--language"), QStringLiteral("xx")},
                                       &refused),
                  2);
        EXPECT_TRUE(refused.contains("Unknown language code: xx"));
    }
}

// Started where there is no display at all (no DISPLAY, WAYLAND_DISPLAY or platform
// named): a picture is drawn offscreen, while the window alone says it needs a display
// instead of the platform's abort.
TEST(DemoCommandLine, WithoutAnyDisplayPicturesWorkAndTheWindowSaysWhatItNeeds) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    auto run = [&](const QString& Program, const QStringList& Arguments, QByteArray* Output) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Program, Arguments);
        process.waitForFinished(120000);
        *Output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    for (const char* name : {"cubedemo", "gridlistdemo", "reportdemo"}) {
        SCOPED_TRACE(name);
        const QString picture = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        QByteArray output;
        EXPECT_EQ(run(program(name), {QStringLiteral("--screenshot"), picture}, &output), 0)
            << output.toStdString();
        EXPECT_FALSE(QImage(picture).isNull());
        EXPECT_EQ(run(program(name), {QStringLiteral("--help")}, &output), 0);
        EXPECT_TRUE(output.contains("--screenshot")) << output.toStdString();
        for (const QStringList& start :
             {QStringList{}, QStringList{QStringLiteral("--language"), QStringLiteral("ru")}}) {
            EXPECT_EQ(run(program(name), start, &output), 1);
            EXPECT_TRUE(output.contains("needs a display")) << output.toStdString();
        }
    }
}

TEST(DemoCommandLine, ScreenshotsAndPreviewPicturesWithoutADisplay) {
    QTemporaryDir dir;
    const struct {
        const char* program;
        QStringList arguments;
        QString file;
        QSize size; // empty: any size
    } cases[] = {
        {"gridlistdemo",
         {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("g.png"))},
         dir.filePath(QStringLiteral("g.png")),
         QSize(460, 456)},
        {"cubedemo",
         {QStringLiteral("--language"), QStringLiteral("de"), QStringLiteral("--screenshot"),
          dir.filePath(QStringLiteral("c.png"))},
         dir.filePath(QStringLiteral("c.png")),
         QSize(1024, 720)},
        {"cubedemo",
         {QStringLiteral("--preview-shot"),
          QStringLiteral("0:") + dir.filePath(QStringLiteral("cp.png"))},
         dir.filePath(QStringLiteral("cp.png")),
         QSize()},
        {"reportdemo",
         {QStringLiteral("--example"), QStringLiteral("2"), QStringLiteral("--language"),
          QStringLiteral("ru"), QStringLiteral("--screenshot"),
          dir.filePath(QStringLiteral("r.png"))},
         dir.filePath(QStringLiteral("r.png")),
         QSize(1024, 720)},
        {"reportdemo",
         {QStringLiteral("--preview-shot"),
          QStringLiteral("7:") + dir.filePath(QStringLiteral("rc.png"))},
         dir.filePath(QStringLiteral("rc.png")),
         QSize()},
        {"reportdemo",
         {QStringLiteral("--preview-shot"),
          QStringLiteral("12:") + dir.filePath(QStringLiteral("rd.png"))},
         dir.filePath(QStringLiteral("rd.png")),
         QSize()},
        {"reportdemo",
         {QStringLiteral("--example"), QStringLiteral("3"), QStringLiteral("--design-shot"),
          dir.filePath(QStringLiteral("rdes.png"))},
         dir.filePath(QStringLiteral("rdes.png")),
         QSize(1000, 720)},
        {"reportdemo",
         {QStringLiteral("--description-shot"), dir.filePath(QStringLiteral("rn.png"))},
         dir.filePath(QStringLiteral("rn.png")),
         QSize(458, 373)},
        {"gridlistdemo",
         {QStringLiteral("--language"), QStringLiteral("es"), QStringLiteral("--preview-shot"),
          QStringLiteral("3:") + dir.filePath(QStringLiteral("gs.png"))},
         dir.filePath(QStringLiteral("gs.png")),
         QSize()},
        {"gridlistdemo",
         {QStringLiteral("--text-file"),
          kw::test::sourcePath(QStringLiteral("data/examples/orders.csv")),
          QStringLiteral("--preview-shot"),
          QStringLiteral("4:") + dir.filePath(QStringLiteral("gp.png"))},
         dir.filePath(QStringLiteral("gp.png")),
         QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QByteArray output;
        EXPECT_EQ(kw::test::runProgram(program(c.program), c.arguments, &output), 0)
            << output.toStdString();
        const QImage picture(c.file);
        ASSERT_FALSE(picture.isNull());
        if (!c.size.isEmpty())
            EXPECT_EQ(picture.size(), c.size);
        else
            EXPECT_GE(picture.width(), 800);
    }
}

TEST(DemoCommandLine, ReportDemoRefusesAnUnknownExample) {
    for (const char* example : {"6", "-1", "x"}) {
        SCOPED_TRACE(example);
        QByteArray output;
        EXPECT_EQ(kw::test::runProgram(program("reportdemo"),
                                       {QStringLiteral("--example"), QString::fromLatin1(example),
                                        QStringLiteral("--screenshot"), QStringLiteral("x.png")},
                                       &output),
                  2);
        EXPECT_TRUE(output.contains("--example wants N from 0 to 5")) << output.toStdString();
    }
}

TEST(DemoCommandLine, TextReportPreviewShotNamesTheMissingFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.png"));
    const struct {
        const char* program;
        const char* report; // the text report's number
    } programs[] = {{"gridlistdemo", "4:"}, {"reportdemo", "6:"}};
    for (const auto& p : programs) {
        const QString shot = QLatin1String(p.report) + file;
        const struct {
            QStringList arguments;
            const char* message;
        } cases[] = {
            {{QStringLiteral("--preview-shot"), shot}, "needs --text-file FILE"},
            {{QStringLiteral("--text-file"), dir.filePath(QStringLiteral("absent.txt")),
              QStringLiteral("--preview-shot"), shot},
             "no such text file"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.program) + ": " + c.message);
            QByteArray output;
            EXPECT_EQ(kw::test::runProgram(program(p.program), c.arguments, &output), 2);
            EXPECT_TRUE(output.contains(c.message)) << output.toStdString();
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
}

} // namespace
} // namespace kwdemo::test
