// kwreport example DIR: builds the example document and shows every way out of the page
// store: a prepared report, PNG pictures of its pages and a PDF print.
#include "Command.h"

#include "platform/core/Exceptions.h"
#include "platform/printers/Printers.h"
#include "print/KwExample.h"
#include "print/PageImage.h"

#include <QDir>
#include <QFileInfo>

namespace kw::cli {
namespace {

int runExample(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err << "kwreport example: which folder? (kwreport example --help)\n";
        return ExitUsage;
    }
    const QDir dir(args[0]);
    if (!QDir().mkpath(dir.path())) {
        err << "kwreport example: cannot create the folder \"" << dir.path() << "\"\n";
        return ExitFailure;
    }
    const QString pgxName = dir.absoluteFilePath(QStringLiteral("example.pgx"));
    const QString pdfName = dir.absoluteFilePath(QStringLiteral("example.pdf"));
    try {
        TKwExampleReport report;
        report.SetAnimatedStatus(false);
        report.Prepare();
        out << "Prepared \"" << report.KwProperty()->Title() << "\": " << report.GetPageCount()
            << " pages in " << report.GetBarCount() << " bars\n";

        report.SaveToFile(pgxName);
        out << "Prepared report: " << pgxName << " (" << QFileInfo(pgxName).size() << " bytes)\n";

        for (int pageIndex = 0; pageIndex < report.GetPageCount(); ++pageIndex) {
            for (int barIndex = 0; barIndex < report.GetBarCount(); ++barIndex) {
                const QString pngName =
                    dir.absoluteFilePath(QStringLiteral("example_%1_%2.png")
                                             .arg(pageIndex + 1, 3, 10, QLatin1Char('0'))
                                             .arg(barIndex));
                if (!RenderPageImage(*report.FindPage(pageIndex, barIndex)).save(pngName, "PNG"))
                    throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(pngName));
                out << "Page picture:    " << pngName << "\n";
            }
        }

        TPrintSetupChoice choice;
        choice.PrinterName = TPrinter::PdfPrinterName();
        TPrinter::SetPdfFileName(pdfName);
        report.PrintWith(choice);
        out << "Printed to PDF:  " << pdfName << "\n";
    } catch (const Exception& e) {
        err << "kwreport example: " << e.Message() << "\n";
        return ExitFailure;
    }
    out << "\nTry: kwreport pgx " << pgxName << "\n";
    return ExitOk;
}

const CommandRegistration registration{
    Command{QStringLiteral("example"),
            QStringLiteral("build the example document as .pgx, PNG pages and PDF"),
            QStringLiteral("Usage: kwreport example DIR\n\n"
                           "Prepares the example price list (several pages in two bars, with a\n"
                           "\"Page N of M\" footer from two-pass preparation), saves it as\n"
                           "DIR/example.pgx, draws every page into DIR/example_PAGE_BAR.png and\n"
                           "prints it with the \"PDF file\" printer into DIR/example.pdf.\n"),
            runExample}};

} // namespace
} // namespace kw::cli
