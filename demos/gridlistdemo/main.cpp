// gridlistdemo: auto reports of a data grid, a data set, a string grid, a text file and a
// list view, chosen in one window.

#include "MainForm.h"

#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (!kwdemo::PrepareDemoPlatform(argc, argv, "gridlistdemo"))
        return 1;
    QApplication app(argc, argv);
    using kwdemo::gridlist::TfrmMain;
    QApplication::setApplicationName(QStringLiteral("gridlistdemo"));
    QApplication::setApplicationDisplayName(TfrmMain::ApplicationTitle());
    const kwdemo::DemoOptions options = kwdemo::ParseDemoOptions(
        QApplication::arguments(), QStringLiteral("gridlistdemo"),
        QStringLiteral("Automatic reports of a data grid, a data set (plain and with "
                       "grouping), a string grid, a text file and a list view."),
        TfrmMain::ReportCaptions());
    if (options.Help) {
        std::fputs(qPrintable(options.HelpText), stdout);
        return 0;
    }
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "gridlistdemo: %s\n%s", qPrintable(options.Error),
                     qPrintable(options.HelpText));
        return 2;
    }
    // The text-file report asks for its file, which a preview shot cannot answer itself.
    if (options.PreviewShot == kwdemo::gridlist::riTextFile &&
        (options.TextFile.isEmpty() || !QFileInfo(options.TextFile).isFile())) {
        if (options.TextFile.isEmpty())
            std::fputs("gridlistdemo: the text-file report needs --text-file FILE for its "
                       "preview shot\n",
                       stderr);
        else
            std::fprintf(stderr, "gridlistdemo: no such text file: %s\n",
                         qPrintable(options.TextFile));
        return 2;
    }
    try {
        TfrmMain form;
        if (const auto language = kwdemo::LanguageFromCode(options.Language))
            form.SelectLanguage(int(*language) + 1);
        if (!options.Screenshot.isEmpty()) {
            const QImage picture = kwdemo::GrabWindow(form, TfrmMain::ClientSize());
            return kwdemo::SavePicture(picture, options.Screenshot) ? 0 : 1;
        }
        if (options.PreviewShot >= 0) {
            form.SelectReport(options.PreviewShot);
            kwdemo::InstallPreviewShot(options.PreviewShotFile, QSize(1000, 720), options.TextFile);
            form.Preview();
            const bool written = kwdemo::PreviewShotWritten();
            kwdemo::RemovePreviewShot();
            return written ? 0 : 1;
        }
        // The window is a dialog: the program ends when it closes.
        form.exec();
        return 0;
    } catch (const kw::Exception& error) {
        std::fprintf(stderr, "gridlistdemo: %s\n", qPrintable(error.Message()));
        if (options.Screenshot.isEmpty() && options.PreviewShot < 0)
            QMessageBox::critical(nullptr, QStringLiteral("gridlistdemo"), error.Message());
        return 1;
    }
}
