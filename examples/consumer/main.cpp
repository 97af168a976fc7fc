// Prints the customer list of the sample database as a tabular report into a PDF file,
// using nothing but the installed KwReport package.
#include <KwReportVersion.h>
#include <auto/KwRAuto.h>
#include <export/KwRExprt.h>
#include <platform/core/Exceptions.h>
#include <platform/data/Query.h>
#include <platform/printers/Printers.h>
#include <print/ExportRegistry.h>
#include <print/PrintKw.h>

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments();
    const QString output = args.size() > 1 ? args[1] : QStringLiteral("customers.pdf");

    try {
        kw::TQuery query;
        query.SetDatabaseName(QStringLiteral("KWDEMOS"));
        query.SQL().SetText(QStringLiteral(
            "SELECT CustNo, Company, City, Country, Phone FROM CUSTOMER ORDER BY Company"));
        query.Open();

        kw::TKwPrintData report;
        report.SetColumnSource(kw::TKwPrintData::csDataSet);
        report.SetDataSet(&query);
        report.SetAutoFit(true); // the columns share the paper's width: no second bar
        report.SetAnimatedStatus(false);

        kw::TPrinter::SetPdfFileName(output);
        kw::TPrintSetupChoice choice;
        choice.PrinterName = kw::TPrinter::PdfPrinterName();
        report.PrintWith(choice);

        // The export filters registered themselves when the application object was made.
        const kw::TKwRRegisterExport* html = nullptr;
        for (const kw::TKwRRegisterExport& entry : kw::ExportFilters())
            if (entry.Extension.startsWith(QLatin1String("HTM")))
                html = &entry;
        if (!html) {
            err << "consumer: the library registered no HTML export\n";
            return 1;
        }
        const QString htmlFile = QFileInfo(output).path() + QStringLiteral("/customers.html");
        kw::ExportPages(report, htmlFile, false, html->ExportClass, {QStringLiteral("1")});

        out << "KwReport " << kw::LibraryVersion() << ": " << report.GetPageCount() << " page(s), "
            << report.GetBarCount() << " bar(s) of customers in "
            << QFileInfo(output).absoluteFilePath() << " and " << htmlFile << "\n";
    } catch (const kw::Exception& e) {
        err << "consumer: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
