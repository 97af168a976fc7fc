// reportdemo: the example reports of the sample database in an MDI window, previewed,
// printed, designed and described, with the automatic report of each example's grid.

#include "MainForm.h"

#include "RepNote.h"

#include "designer/ReportDesigner.h"
#include "platform/core/Exceptions.h"
#include "print/KwRPESet.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidget>

#include <cstdio>

namespace {

using kwdemo::report::TfrmMain;

// Preview shots beyond the examples' banded reports.
constexpr int shotText = kwdemo::report::exTextFile;
constexpr int shotComposite = kwdemo::report::exComposite;
constexpr int shotDataFirst = kwdemo::report::exCount; // the data reports of examples 0 to 5

QStringList previewShotReports() {
    const QStringList examples = kwdemo::report::ExampleCaptions();
    QStringList reports;
    for (int i = 0; i < kwdemo::report::exTextFile; ++i)
        reports << QStringLiteral("the banded report of \"%1\"").arg(examples[i]);
    reports << QStringLiteral("the text-file report (needs --text-file)");
    reports << QStringLiteral("the composite report of the --example window");
    for (int i = 0; i < kwdemo::report::exTextFile; ++i)
        reports << QStringLiteral("the TKwPrintData report of \"%1\"").arg(examples[i]);
    return reports;
}

// Writes the picture of the first dialog of the kind Accept takes at Size (its own size when
// empty); every other dialog is closed unanswered.
bool dialogShot(const std::function<bool(QDialog&)>& Accept, QSize Size, const QString& File,
                const std::function<void()>& Command) {
    bool written = false;
    kw::SetDialogTestHook([&](QDialog& dialog) {
        if (!written && Accept(dialog))
            written = kwdemo::SavePicture(
                kwdemo::GrabWindow(dialog, Size.isEmpty() ? dialog.size() : Size), File);
        dialog.reject();
    });
    Command();
    kw::SetDialogTestHook(nullptr);
    return written;
}

int run(const kwdemo::DemoOptions& options) {
    TfrmMain form;
    if (const auto language = kwdemo::LanguageFromCode(options.Language))
        form.SelectLanguage(*language);
    const bool shot = !options.Screenshot.isEmpty() || options.PreviewShot >= 0 ||
                      options.Extra.contains(QStringLiteral("design-shot")) ||
                      options.Extra.contains(QStringLiteral("description-shot"));
    int example = -1;
    if (options.Extra.contains(QStringLiteral("example")))
        example = options.Extra.value(QStringLiteral("example")).toInt();
    // Without a display the messages of the example windows are closed unanswered; a
    // warning goes to standard error.
    if (shot)
        kw::SetDialogTestHook([](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog);
                box && box->icon() == QMessageBox::Warning)
                std::fprintf(stderr, "reportdemo: %s\n", qPrintable(box->text()));
            dialog.reject();
        });
    if (!options.Screenshot.isEmpty()) {
        if (example >= 0)
            form.OpenExample(example);
        form.resize(TfrmMain::ScreenshotSize());
        form.show();
        if (options.Extra.contains(QStringLiteral("tree-view"))) {
            if (auto* grouping =
                    qobject_cast<kwdemo::report::TGroupingChild*>(form.ActiveChild())) {
                grouping->ShowTab(1);
                // The first customer opened down to its parts.
                if (QTreeWidgetItem* customer = grouping->TreeView->topLevelItem(0)) {
                    customer->setExpanded(true);
                    if (customer->childCount() > 0)
                        customer->child(0)->setExpanded(true);
                }
            }
        }
        const QImage picture = kwdemo::GrabWindow(form, TfrmMain::ScreenshotSize());
        return kwdemo::SavePicture(picture, options.Screenshot) ? 0 : 1;
    }
    if (options.PreviewShot >= 0) {
        const int n = options.PreviewShot;
        if (n < shotText)
            form.OpenExample(n);
        else if (n == shotComposite)
            form.OpenExample(std::max(example, 0));
        else if (n >= shotDataFirst)
            form.OpenExample(n - shotDataFirst);
        kwdemo::InstallPreviewShot(options.PreviewShotFile, QSize(1000, 720), options.TextFile);
        if (n < shotText)
            form.Preview();
        else if (n == shotText)
            form.TextFileReport();
        else if (n == shotComposite)
            form.CompositeReport();
        else
            form.AutoReport();
        const bool written = kwdemo::PreviewShotWritten();
        kwdemo::RemovePreviewShot();
        return written ? 0 : 1;
    }
    if (options.Extra.contains(QStringLiteral("design-shot"))) {
        form.OpenExample(std::max(example, 0));
        return dialogShot(
                   [](QDialog& d) { return qobject_cast<kw::TfrmReportDesigner*>(&d) != nullptr; },
                   QSize(1000, 720), options.Extra.value(QStringLiteral("design-shot")),
                   [&] { form.Design(); })
                   ? 0
                   : 1;
    }
    if (options.Extra.contains(QStringLiteral("description-shot"))) {
        form.OpenExample(std::max(example, 0));
        return dialogShot(
                   [](QDialog& d) {
                       return qobject_cast<kwdemo::TfrmReportDescription*>(&d) != nullptr;
                   },
                   QSize(), options.Extra.value(QStringLiteral("description-shot")),
                   [&] { form.ShowDescription(); })
                   ? 0
                   : 1;
    }
    form.show();
    if (example >= 0)
        form.OpenExample(example);
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("reportdemo"));
    QApplication::setApplicationDisplayName(TfrmMain::ApplicationTitle());
    const QList<QCommandLineOption> extra{
        QCommandLineOption(QStringLiteral("example"),
                           QStringLiteral("Opens report example N (0 to 5) at start; the window "
                                          "the other pictures are taken of."),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("tree-view"),
                           QStringLiteral("With --screenshot of a grouping example: its tree "
                                          "view instead of its grid.")),
        QCommandLineOption(QStringLiteral("design-shot"),
                           QStringLiteral("Opens the designer on the --example window's report, "
                                          "writes its picture to FILE (PNG) and exits."),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("description-shot"),
                           QStringLiteral("Writes the picture of the --example window's report "
                                          "description to FILE (PNG) and exits."),
                           QStringLiteral("FILE"))};
    kwdemo::DemoOptions options = kwdemo::ParseDemoOptions(
        QApplication::arguments(), QStringLiteral("reportdemo"),
        QStringLiteral("The example reports of the sample database in an MDI window: "
                       "previewed, printed, designed and described, with the automatic report "
                       "of each example's grid, a text-file report and a composite report."),
        previewShotReports(), extra);
    if (options.Help) {
        std::fputs(qPrintable(options.HelpText), stdout);
        return 0;
    }
    if (options.Error.isEmpty() && options.Extra.contains(QStringLiteral("example"))) {
        bool ok = false;
        const int example = options.Extra.value(QStringLiteral("example")).toInt(&ok);
        if (!ok || example < 0 || example >= kwdemo::report::exTextFile)
            options.Error = QStringLiteral("--example wants N from 0 to %1")
                                .arg(kwdemo::report::exTextFile - 1);
    }
    // The Language menu offers the first five languages.
    if (const auto language = kwdemo::LanguageFromCode(options.Language);
        options.Error.isEmpty() && language && int(*language) > int(kw::lnFrench))
        options.Error = QStringLiteral("The Language menu offers en, ru, uk, de and fr, not %1")
                            .arg(options.Language);
    if (options.Error.isEmpty() && options.PreviewShot == shotText &&
        (options.TextFile.isEmpty() || !QFileInfo(options.TextFile).isFile()))
        options.Error = options.TextFile.isEmpty()
                            ? QStringLiteral("the text-file report needs --text-file FILE for "
                                             "its preview shot")
                            : QStringLiteral("no such text file: %1").arg(options.TextFile);
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "reportdemo: %s\n%s", qPrintable(options.Error),
                     qPrintable(options.HelpText));
        return 2;
    }
    try {
        return run(options);
    } catch (const kw::Exception& error) {
        std::fprintf(stderr, "reportdemo: %s\n", qPrintable(error.Message()));
        if (options.Screenshot.isEmpty() && options.PreviewShot < 0)
            QMessageBox::critical(nullptr, QStringLiteral("reportdemo"), error.Message());
        return 1;
    }
}
