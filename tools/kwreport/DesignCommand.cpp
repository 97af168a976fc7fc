// kwreport design FILE.kwr: opens a report definition in the designer window, or draws the
// window into a PNG file without showing it.
#include "Command.h"

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "platform/core/Exceptions.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QApplication>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QStyleFactory>

namespace kw::cli {
namespace {

struct DesignOptions {
    QString file;
    QString grab;
    QSize size{1280, 800};
    bool selectAll = false;
    QStringList select; // BAND:ELEMENT, in the order given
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
        } else if (arg == QLatin1String("--select")) {
            if (i + 1 >= args.size() || !args[i + 1].contains(QLatin1Char(':')))
                return QStringLiteral("--select needs BAND:ELEMENT");
            o->select << args[++i];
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

// A band by its name, its type ("Detail" or "btDetail": the first band of that type) or its
// number in the report's band list, counted from 1.
TKwRBand* findBand(const TKwReport& report, const QString& key) {
    const std::vector<TKwRBand*>& bands = report.BandList();
    for (TKwRBand* band : bands)
        if (!band->Name().isEmpty() && band->Name().compare(key, Qt::CaseInsensitive) == 0)
            return band;
    const QMetaEnum types = QMetaEnum::fromType<KwR::TBandType>();
    for (TKwRBand* band : bands) {
        const QString type = QString::fromLatin1(types.valueToKey(int(band->BandType())));
        if (type.compare(key, Qt::CaseInsensitive) == 0 ||
            type.mid(2).compare(key, Qt::CaseInsensitive) == 0)
            return band;
    }
    bool number = false;
    const int index = key.toInt(&number);
    return number && index >= 1 && index <= int(bands.size()) ? bands[std::size_t(index - 1)]
                                                              : nullptr;
}

// The elements of a band that ELEMENT names: "*" for all, an element's name, or its number
// in the band counted from 1.
std::vector<TKwRControl*> findElements(const TKwRBand& band, const QString& key) {
    const std::vector<TKwRControl*>& controls = band.Controls();
    if (key == QLatin1String("*"))
        return controls;
    for (TKwRControl* control : controls)
        if (!control->Name().isEmpty() && control->Name().compare(key, Qt::CaseInsensitive) == 0)
            return {control};
    bool number = false;
    const int index = key.toInt(&number);
    if (number && index >= 1 && index <= int(controls.size()))
        return {controls[std::size_t(index - 1)]};
    return {};
}

// Selects what each BAND:ELEMENT names; a message for the first that names nothing.
QString selectNamed(const TKwReport& report, TKwRDesignSurface& surface, const QStringList& keys) {
    for (const QString& key : keys) {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        const QString bandKey = key.left(colon);
        TKwRBand* band = findBand(report, bandKey);
        if (!band)
            return QStringLiteral("no band \"%1\" in the report").arg(bandKey);
        const std::vector<TKwRControl*> elements = findElements(*band, key.mid(colon + 1));
        if (elements.empty())
            return QStringLiteral("no element \"%1\" in band \"%2\"")
                .arg(key.mid(colon + 1), bandKey);
        for (TKwRControl* element : elements)
            surface.SetSelected(element, true);
    }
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
    const bool noDisplay = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                           QGuiApplication::platformName() == QLatin1String("minimal");
    if (o.grab.isEmpty() && noDisplay) {
        err << "kwreport design: the designer window needs a display (DISPLAY or "
               "WAYLAND_DISPLAY); --grab OUT.png draws it into a file without one\n";
        return ExitFailure;
    }
    TKwRDesigner designer;
    designer.SetReport(&report);
    designer.SetFileName(o.file);
    report.SetReportState(rstDesigning);
    const QScopeGuard idle([&report] { report.SetReportState(rstIdle); });
    report.CollectDataSets();
    TfrmReportDesigner window(&designer);
    if (!o.grab.isEmpty()) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setWindowState(Qt::WindowNoState);
        window.resize(o.size);
        window.show();
    }
    if (o.selectAll)
        window.Surface()->SelectControls(TKwRDesignSurface::smSelectAll);
    if (const QString problem = selectNamed(report, *window.Surface(), o.select);
        !problem.isEmpty()) {
        err << "kwreport design: " << problem << "\n";
        return ExitUsage;
    }
    if (o.grab.isEmpty()) {
        ExecDialog(window);
        return ExitOk;
    }
    QApplication::processEvents();
    if (!window.grab().save(o.grab, "PNG")) {
        err << "kwreport design: cannot create file \"" << o.grab << "\"\n";
        return ExitFailure;
    }
    out << "Window picture: " << o.grab << "\n";
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("design"), QStringLiteral("open a report definition in the designer"),
    QStringLiteral(
        "Usage: kwreport design FILE.kwr [--grab OUT.png [--size WxH]] [--select-all]\n"
        "                      [--select BAND:ELEMENT ...] [--language en|ru|uk|de|fr|es]\n\n"
        "Opens the report definition in the designer window; changes stay in the window\n"
        "until the report is saved from it. The window needs a display.\n"
        "--grab lays the window out at 1280 x 800 (or the --size given), draws it into the\n"
        "PNG file without showing anything, and exits; it needs no display. --select-all\n"
        "selects every element first, so that the picture shows their handles; --select\n"
        "selects some: BAND is a band's name, its type (Detail, PageHeader, ...) or its\n"
        "number from the top, ELEMENT an element's name, its number in the band or *.\n"),
    runDesign}};

} // namespace
} // namespace kw::cli
