// kwreport design FILE.kwr: opens a report definition in the designer window, or draws the
// window into a PNG file without showing it.
#include "Command.h"

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "platform/core/Exceptions.h"
#include "report/KwRBase.h"

#include <QApplication>
#include <QStyleFactory>

namespace kw::cli {
namespace {

struct DesignOptions {
    QString file;
    QString grab;
    QSize size{1280, 800};
    bool selectAll = false;
    TKwRLangID language = lnEnglish;
    bool languageGiven = false;
};

bool languageOfCode(const QString& code, TKwRLangID* language) {
    static const char* const codes[] = {"en", "ru", "uk", "de", "fr", "es"};
    for (int i = 0; i < LanguageCount; ++i)
        if (code.compare(QLatin1String(codes[i]), Qt::CaseInsensitive) == 0) {
            *language = TKwRLangID(i);
            return true;
        }
    return false;
}

QString parse(const QStringList& args, DesignOptions* o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--grab")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return QStringLiteral("--grab needs a file name");
            o->grab = args[++i];
        } else if (arg == QLatin1String("--size")) {
            const QStringList parts =
                i + 1 < args.size() ? args[++i].split(QLatin1Char('x')) : QStringList();
            const int w = parts.size() == 2 ? parts[0].toInt() : 0;
            const int h = parts.size() == 2 ? parts[1].toInt() : 0;
            if (w < 200 || h < 150 || w > 8000 || h > 8000)
                return QStringLiteral("--size needs WIDTHxHEIGHT (200x150 to 8000x8000)");
            o->size = QSize(w, h);
        } else if (arg == QLatin1String("--language")) {
            if (i + 1 >= args.size() || !languageOfCode(args[i + 1], &o->language))
                return QStringLiteral("--language needs en, ru, uk, de, fr or es");
            o->languageGiven = true;
            ++i;
        } else if (arg == QLatin1String("--select-all")) {
            o->selectAll = true;
        } else if (arg.startsWith(QLatin1String("--")) || !o->file.isEmpty()) {
            return QStringLiteral("unknown argument \"%1\"").arg(arg);
        } else {
            o->file = arg;
        }
    }
    if (o->file.isEmpty())
        return QStringLiteral("which report definition?");
    return QString();
}

int runDesign(const QStringList& args, QTextStream& out, QTextStream& err) {
    DesignOptions o;
    if (const QString problem = parse(args, &o); !problem.isEmpty()) {
        err << "kwreport design: " << problem << " (kwreport design --help)\n";
        return ExitUsage;
    }
    RegisterReportClasses();
    TKwReport report;
    try {
        report.LoadReportFromFile(o.file);
    } catch (const Exception& e) {
        err << "kwreport design: " << e.Message() << "\n";
        return ExitFailure;
    }
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    if (o.languageGiven)
        report.Language()->SetLanguageID(o.language);
    TKwRDesigner designer;
    designer.SetReport(&report);
    designer.SetFileName(o.file);
    if (o.grab.isEmpty()) {
        designer.Execute();
        return ExitOk;
    }

    report.SetReportState(rstDesigning);
    report.CollectDataSets();
    TfrmReportDesigner window(&designer);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setWindowState(Qt::WindowNoState);
    window.resize(o.size);
    window.show();
    if (o.selectAll)
        window.Surface()->SelectControls(TKwRDesignSurface::smSelectAll);
    QApplication::processEvents();
    const bool saved = window.grab().save(o.grab, "PNG");
    report.SetReportState(rstIdle);
    if (!saved) {
        err << "kwreport design: cannot create file \"" << o.grab << "\"\n";
        return ExitFailure;
    }
    out << "Window picture: " << o.grab << "\n";
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("design"), QStringLiteral("open a report definition in the designer"),
    QStringLiteral(
        "Usage: kwreport design FILE.kwr [--grab OUT.png [--size WxH] [--select-all]]\n"
        "                      [--language en|ru|uk|de|fr|es]\n\n"
        "Opens the report definition in the designer window; changes stay in the window\n"
        "until the report is saved from it.\n"
        "--grab lays the window out at 1280 x 800 (or the --size given), draws it into the\n"
        "PNG file without showing anything, and exits; it needs no display. --select-all\n"
        "selects every element first, so that the picture shows their handles.\n"),
    runDesign}};

} // namespace
} // namespace kw::cli
