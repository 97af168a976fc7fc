// kwreport print FILE [...]: prints a prepared report without dialogs.
#include "Command.h"

#include "platform/core/Exceptions.h"
#include "platform/printers/Printers.h"
#include "print/PrintKw.h"

#include <QFileInfo>

namespace kw::cli {
namespace {

int runPrint(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString fileName;
    QString output;
    TPrintSetupChoice choice;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--printer") && hasValue) {
            choice.PrinterName = args[++i];
        } else if (arg == QLatin1String("--pages") && hasValue) {
            choice.Range = TPageRangeChoice::Range;
            choice.Pages = args[++i];
        } else if (arg == QLatin1String("--copies") && hasValue) {
            bool ok = false;
            choice.Copies = args[++i].toInt(&ok);
            if (!ok || choice.Copies < 1 || choice.Copies > 999999999) {
                err << "kwreport print: the number of copies must be from 1 to 999999999\n";
                return ExitUsage;
            }
        } else if (arg == QLatin1String("--collate")) {
            choice.Collate = true;
        } else if (arg == QLatin1String("--output") && hasValue) {
            output = args[++i];
        } else if (fileName.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            fileName = arg;
        } else {
            err << "kwreport print: unexpected argument \"" << arg << "\"\n";
            return ExitUsage;
        }
    }
    if (fileName.isEmpty()) {
        err << "kwreport print: which file? (kwreport print --help)\n";
        return ExitUsage;
    }

    TPrinter& printer = *Printer();
    if (choice.PrinterName.isEmpty() && (!output.isEmpty() || printer.Printers().size() <= 1))
        choice.PrinterName = TPrinter::PdfPrinterName();
    if (!choice.PrinterName.isEmpty() && !printer.Printers().contains(choice.PrinterName)) {
        err << "kwreport print: no printer named \"" << choice.PrinterName << "\"; printers:\n";
        for (const QString& name : printer.Printers())
            err << "  " << name << "\n";
        return ExitFailure;
    }
    const bool toPdf = choice.PrinterName == TPrinter::PdfPrinterName();
    if (toPdf) {
        if (output.isEmpty())
            output = QFileInfo(fileName).path() + QLatin1Char('/') +
                     QFileInfo(fileName).completeBaseName() + QStringLiteral(".pdf");
        TPrinter::SetPdfFileName(output);
    } else if (!output.isEmpty()) {
        err << "kwreport print: --output needs the \"" << TPrinter::PdfPrinterName()
            << "\" printer\n";
        return ExitUsage;
    }

    try {
        TKwPrintBaseComponent report;
        report.SetAnimatedStatus(false);
        report.LoadFromFile(fileName);
        report.PrintWith(choice);
    } catch (const Exception& e) {
        err << "kwreport print: " << e.Message() << "\n";
        return ExitFailure;
    }
    out << "Printed \"" << fileName << "\" on \"" << choice.PrinterName << "\"";
    if (toPdf)
        out << " into " << QFileInfo(output).absoluteFilePath();
    out << "\n";
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("print"), QStringLiteral("print a prepared report (.pgx) without dialogs"),
    QStringLiteral(
        "Usage: kwreport print FILE [--printer NAME] [--pages LIST] [--copies N] [--collate]\n"
        "                      [--output FILE.pdf]\n\n"
        "Prints the pages of a prepared report. LIST is a page list such as 1,3,5-12\n"
        "(all pages by default). Without --printer the system's current printer is used,\n"
        "or the \"PDF file\" printer when no printer is installed or --output is given;\n"
        "its PDF goes to FILE.pdf beside the report unless --output names another file.\n"),
    runPrint}};

} // namespace
} // namespace kw::cli
