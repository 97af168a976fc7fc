#!/usr/bin/env bash
# The main program on the bundled examples: builds the example document and shows what the
# command-line tool does.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build/release}
tool=$build/bin/kwreport
orders=$here/data/examples/orders.csv

heading() {
    printf '\n== %s\n$ %s\n' "$1" "$2"
}

out=${2:-$here/build/example}

"$tool" --help

heading "The example document: prepared, saved as a prepared report, drawn to PNG, printed to PDF" \
    "kwreport example $out"
"$tool" example "$out"

heading "What the prepared report holds" "kwreport pgx $out/example.pgx"
"$tool" pgx "$out/example.pgx"

heading "The sample database through its alias" \
    "kwreport query KWDEMOS \"SELECT COUNT(*) AS Orders, SUM(AmountPaid) AS Paid FROM ORDERS\""
"$tool" query KWDEMOS "SELECT COUNT(*) AS Orders, SUM(AmountPaid) AS Paid FROM ORDERS"

heading "Order value per record, as a running sum with two decimals and thousands separators" \
    "kwreport eval '[Qty]*[Price]' --data orders.csv --calc sum --format '@N @ND2 @NS. @NT, '"
"$tool" eval '[Qty]*[Price]' --data "$orders" --calc sum --format '@N @ND2 @NS. @NT, '

heading "A condition per record: large orders" \
    "kwreport eval \"IIF([Qty] * [Price] >= 500, 'large', 'small')\" --data orders.csv"
"$tool" eval "IIF([Qty] * [Price] >= 500, 'large', 'small')" --data "$orders"

heading "Text functions: the customer's name in capitals" \
    "kwreport eval 'UPPER(Customer)' --data orders.csv"
"$tool" eval 'UPPER(Customer)' --data "$orders"

heading "A variable given on the command line, and the highest price seen" \
    "kwreport eval 'Price * (1 + VAT)' --data orders.csv --calc highest --var VAT=0.19:float --format '@N @ND2 '"
"$tool" eval 'Price * (1 + VAT)' --data "$orders" --calc highest --var VAT=0.19:float --format '@N @ND2 '

heading "A syntax error is reported with its message" "kwreport eval 'Qty * (Price'"
if "$tool" eval 'Qty * (Price' --data "$orders"; then
    echo "unexpected success" >&2
    exit 1
fi

printf '\nThe example document is in %s (example.pgx, example_*.png, example.pdf).\n' "$out"
