#pragma once

#include <QString>

// The table "orders" the auto report benchmarks print: six columns (integer, text, text,
// date, currency, text) of `rows` made-up rows, in a database file of its own in Folder,
// made once and reused.
QString makeOrdersDatabase(const QString& Folder, int rows);
