#pragma once

#include <QString>

namespace kw {
class TKwPrintData;
class TQuery;
} // namespace kw

// The table "orders" the auto report benchmarks print: six columns (integer, text, text,
// date, currency, text) of `rows` made-up rows, in a database file of its own in Folder,
// made once and reused.
QString makeOrdersReport(const QString& Folder, int rows);

// The auto report of those benchmarks on Query: every row of the table, Arial 10 pt, titles
// on every page and a "Page N of M" footer from two passes.
void setUpOrdersReport(kw::TKwPrintData& Report, kw::TQuery& Query, const QString& Database);
