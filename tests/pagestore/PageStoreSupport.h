#pragma once

// A made-up order table and the data auto report printed from it, for the page store tests.

#include "auto/KwRAuto.h"
#include "platform/data/Query.h"

#include <QString>
#include <QStringList>

namespace kw::test {

// A database file with a table "orders" of `rows` made-up rows (six columns), made once per
// row count in a folder of the test program.
QString ordersDatabase(int rows);

// How a report is laid out: Wide prints all six columns in a large font, so that they need
// two bars; otherwise three columns fit the page.
struct ReportShape {
    int Rows = 300;
    bool Wide = false;
    bool TwoPass = false;
};

// The data report of the orders table with a "Page N of M" footer.
struct OrdersReport {
    explicit OrdersReport(const ReportShape& shape);
    TQuery query;
    TKwPrintData report;
};

// The text of every page of a PDF file as pdftotext reads it, one entry per page.
QStringList pdfPageTexts(const QString& pdf);

// Prints the prepared report with the "PDF file" printer, as printing without streaming does.
void printToPdf(TKwPrintBaseComponent& report, const QString& pdf);

} // namespace kw::test
