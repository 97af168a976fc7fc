// cubedemo: amounts paid per customer and month in a pivot grid, printed as a report.

#include "MainForm.h"

#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (!kwdemo::PrepareDemoPlatform(argc, argv, "cubedemo"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cubedemo"));
    QApplication::setApplicationDisplayName(kwdemo::cube::TfrmMain::ApplicationTitle());
    const kwdemo::DemoOptions options = kwdemo::ParseDemoOptions(
        QApplication::arguments(), QStringLiteral("cubedemo"),
        QStringLiteral("Amounts paid per customer and sale month of the sample database in a "
                       "pivot grid, previewed and printed as an automatic report."),
        {QStringLiteral("the pivot grid report")});
    if (options.Help) {
        std::fputs(qPrintable(options.HelpText), stdout);
        return 0;
    }
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "cubedemo: %s\n%s", qPrintable(options.Error),
                     qPrintable(options.HelpText));
        return 2;
    }
    try {
        kwdemo::cube::TfrmMain form;
        if (const auto language = kwdemo::LanguageFromCode(options.Language))
            form.SelectLanguage(*language);
        if (!options.Screenshot.isEmpty()) {
            const QImage picture =
                kwdemo::GrabWindow(form, kwdemo::cube::TfrmMain::ScreenshotSize());
            return kwdemo::SavePicture(picture, options.Screenshot) ? 0 : 1;
        }
        if (options.PreviewShot >= 0) {
            kwdemo::InstallPreviewShot(options.PreviewShotFile, QSize(1000, 720), QString());
            form.Preview();
            const bool written = kwdemo::PreviewShotWritten();
            kwdemo::RemovePreviewShot();
            return written ? 0 : 1;
        }
        form.show();
        return QApplication::exec();
    } catch (const kw::Exception& error) {
        std::fprintf(stderr, "cubedemo: %s\n", qPrintable(error.Message()));
        if (options.Screenshot.isEmpty() && options.PreviewShot < 0)
            QMessageBox::critical(nullptr, QStringLiteral("cubedemo"), error.Message());
        return 1;
    }
}
