// kwreport preview FILE.pgx: opens a prepared report in the standard preview window, or
// draws the window into a PNG file without showing it.
#include "Command.h"

#include "platform/core/Exceptions.h"
#include "preview/Preview.h"
#include "print/PrintKw.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <QToolButton>

namespace kw::cli {
namespace {

struct PreviewOptions {
    QString file;
    int page = 1;
    int bar = 1;
    QString zoom; // empty: the window's own choice (fit to width)
    TKwRLangID language = lnEnglish;
    QString find;
    QString grab;
    QSize size{1280, 800};
    bool margins = false;
    bool grid = false;
    bool manyPages = false;
    bool thumbnails = false;
    int lens = 0;           // magnification of the lens in percent, 0: no lens
    QPoint pointer{-1, -1}; // where the mouse pointer rests, in window coordinates
};

bool parseLanguage(const QString& code, TKwRLangID* language) {
    static const char* const codes[] = {"en", "ru", "uk", "de", "fr", "es"};
    for (int i = 0; i < LanguageCount; ++i)
        if (code.compare(QLatin1String(codes[i]), Qt::CaseInsensitive) == 0) {
            *language = TKwRLangID(i);
            return true;
        }
    return false;
}

// Returns an empty text when the options are fine, else what is wrong.
QString parse(const QStringList& args, PreviewOptions* o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString* out) { return takeValue(args, i, out); };
        QString v;
        if (arg == QLatin1String("--page") || arg == QLatin1String("--bar")) {
            bool ok = false;
            if (!value(&v) || (v.toInt(&ok), !ok) || v.toInt() < 1)
                return arg + QStringLiteral(" needs a number from 1 on");
            (arg == QLatin1String("--page") ? o->page : o->bar) = v.toInt();
        } else if (arg == QLatin1String("--zoom")) {
            bool ok = false;
            if (!value(&v))
                return QStringLiteral("--zoom needs PERCENT, width or page");
            const int percent = QString(v).remove(QLatin1Char('%')).toInt(&ok);
            if (!(ok && percent > 0) && v != QLatin1String("width") && v != QLatin1String("page"))
                return QStringLiteral("--zoom needs PERCENT, width or page");
            o->zoom = v;
        } else if (arg == QLatin1String("--language")) {
            if (!value(&v) || !parseLanguage(v, &o->language))
                return QStringLiteral("--language needs en, ru, uk, de, fr or es");
        } else if (arg == QLatin1String("--find")) {
            if (!value(&v) || v.isEmpty())
                return QStringLiteral("--find needs a text");
            o->find = v;
        } else if (arg == QLatin1String("--grab")) {
            if (!value(&v) || v.isEmpty())
                return QStringLiteral("--grab needs a file name");
            o->grab = v;
        } else if (arg == QLatin1String("--size")) {
            const QStringList parts = value(&v) ? v.split(QLatin1Char('x')) : QStringList();
            const int w = parts.size() == 2 ? parts[0].toInt() : 0;
            const int h = parts.size() == 2 ? parts[1].toInt() : 0;
            if (w < 200 || h < 150 || w > 8000 || h > 8000)
                return QStringLiteral("--size needs WIDTHxHEIGHT (200x150 to 8000x8000)");
            o->size = QSize(w, h);
        } else if (arg == QLatin1String("--pointer")) {
            const QStringList parts = value(&v) ? v.split(QLatin1Char(',')) : QStringList();
            bool okX = false, okY = false;
            const int x = parts.size() == 2 ? parts[0].toInt(&okX) : -1;
            const int y = parts.size() == 2 ? parts[1].toInt(&okY) : -1;
            if (!okX || !okY || x < 0 || y < 0)
                return QStringLiteral("--pointer needs X,Y");
            o->pointer = QPoint(x, y);
        } else if (arg == QLatin1String("--margins")) {
            o->margins = true;
        } else if (arg == QLatin1String("--grid")) {
            o->grid = true;
        } else if (arg == QLatin1String("--many-pages")) {
            o->manyPages = true;
        } else if (arg == QLatin1String("--thumbnails")) {
            o->thumbnails = true;
        } else if (arg == QLatin1String("--lens")) {
            o->lens = 200;
            // An optional magnification follows: 100 to 1000 percent.
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"))) {
                bool ok = false;
                const int percent = QString(args[i + 1]).remove(QLatin1Char('%')).toInt(&ok);
                if (ok) {
                    if (percent < 100 || percent > 1000 || percent % 100 != 0)
                        return QStringLiteral("--lens takes 100%, 200%, ... 1000%");
                    o->lens = percent;
                    ++i;
                }
            }
        } else if (arg.startsWith(QLatin1String("--")) || !o->file.isEmpty()) {
            return QStringLiteral("unknown argument \"%1\"").arg(arg);
        } else {
            o->file = arg;
        }
    }
    if (o->file.isEmpty())
        return QStringLiteral("which prepared report?");
    return QString();
}

int runPreview(const QStringList& args, QTextStream& out, QTextStream& err) {
    PreviewOptions o;
    if (const QString problem = parse(args, &o); !problem.isEmpty()) {
        err << "kwreport preview: " << problem << " (kwreport preview --help)\n";
        return ExitUsage;
    }
    TKwPrintBaseComponent report;
    // The messages of the load come in the report's language.
    report.Language()->SetLanguageID(o.language);
    try {
        report.LoadFromFile(o.file);
    } catch (const Exception& e) {
        err << "kwreport preview: " << e.Message() << "\n";
        return ExitFailure;
    }

    bool found = true;
    if (!o.find.isEmpty()) {
        const std::vector<TKwRFindHit> hits = FindTextInPages(report, o.find);
        for (const TKwRFindHit& hit : hits)
            out << "page " << hit.PageIndex + 1 << ", bar " << hit.BarIndex + 1 << ": " << hit.Text
                << "\n";
        // Nothing found is said, and told to a script by the exit code.
        found = !hits.empty();
        if (!found)
            out << LoadLangString(o.language, 1846) << "\n";
        out.flush();
    }

    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    TfrmKwPreview window;
    // A picture of the window shows it as it starts for a new user.
    window.SetRememberSettings(o.grab.isEmpty());
    window.SetReport(&report);
    window.resize(o.size);
    window.setAttribute(Qt::WA_DontShowOnScreen, !o.grab.isEmpty());
    window.show();
    window.KwRPreview->SetBarNumber(o.bar);
    window.KwRPreview->SetPageNumber(o.page);
    if (o.zoom == QLatin1String("width"))
        window.ChooseScale(9);
    else if (o.zoom == QLatin1String("page"))
        window.ChooseScale(10);
    else if (!o.zoom.isEmpty())
        window.KwRPreview->SetZoom(QString(o.zoom).remove(QLatin1Char('%')).toInt());
    window.btnRuler->setChecked(o.margins);
    window.btnGrid->setChecked(o.grid);
    if (o.thumbnails)
        window.SetThumbnailsVisible(true);
    if (o.manyPages)
        window.SetManyPages(true);
    if (!o.find.isEmpty()) {
        window.ShowFindBar();
        window.edFind->setText(o.find);
        window.FindNext();
    }
    if (o.lens) {
        window.ToggleLens();
        window.LensForm()->SetMagnification(o.lens / 100);
    }

    if (o.pointer.x() >= 0) {
        // The pointer resting over the page: what the lens shows.
        QWidget* page = window.KwRPreview->GetCanvas();
        const QPointF at = page->mapFrom(&window, o.pointer);
        QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(page, &move);
    }

    if (o.grab.isEmpty()) {
        window.hide();
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        window.exec();
        return found ? ExitOk : ExitFailure;
    }
    QApplication::processEvents();
    if (!window.GrabWindow().save(o.grab, "PNG")) {
        err << "kwreport preview: cannot create file \"" << o.grab << "\"\n";
        return ExitFailure;
    }
    out << "Window picture: " << o.grab << "\n";
    return found ? ExitOk : ExitFailure;
}

const CommandRegistration registration{Command{
    QStringLiteral("preview"), QStringLiteral("show a prepared report in the preview window"),
    QStringLiteral(
        "Usage: kwreport preview FILE.pgx [--page N] [--bar N] [--zoom PERCENT|width|page]\n"
        "                        [--language en|ru|uk|de|fr|es] [--find TEXT]\n"
        "                        [--margins] [--grid] [--lens [PERCENT]]\n"
        "                        [--many-pages] [--thumbnails]\n"
        "                        [--pointer X,Y] [--grab OUT.png [--size WxH]]\n\n"
        "Opens the prepared report in the standard preview window at page N of bar N\n"
        "(1-based) and the zoom given (fit to the page width when none is given).\n"
        "--find searches the pages for TEXT (without regard to case), prints every hit as\n"
        "\"page P, bar B: TEXT\" in document order and shows the first one in the window;\n"
        "with no hit it prints \"No matches\" and exits with 1.\n"
        "--margins and --grid switch on the margins and the one-inch grid; --lens opens the\n"
        "lens, magnifying 200% or the PERCENT given (100% to 1000% in steps of 100%).\n"
        "--many-pages shows the pages side by side, --thumbnails the strip of thumbnails.\n"
        "--pointer rests the mouse pointer at X,Y of the window (the lens shows that place).\n"
        "--grab lays the window out at 1280 x 800 (or the --size given), draws it into the\n"
        "PNG file without showing anything, and exits; it needs no display.\n"),
    runPreview}};

} // namespace
} // namespace kw::cli
