// Prints the customer list of the sample database as a tabular report into a PDF file,
// using nothing but the installed KwReport package.
#include <KwReportVersion.h>
#include <auto/KwRAuto.h>
#include <platform/core/Exceptions.h>
#include <platform/data/Query.h>
#include <platform/printers/Printers.h>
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

        out << "KwReport " << kw::LibraryVersion() << ": " << report.GetPageCount() << " page(s), "
            << report.GetBarCount() << " bar(s) of customers in "
            << QFileInfo(output).absoluteFilePath() << "\n";
    } catch (const kw::Exception& e) {
        err << "consumer: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
