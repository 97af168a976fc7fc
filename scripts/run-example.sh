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

# The demonstration programs: on a desktop reportdemo starts; without a display their
# windows and the preview of each of their reports are written as pictures.
demos() {
    local bin=$build/bin shots=$here/build/demo-shots
    if [ ! -x "$bin/reportdemo" ] || [ ! -x "$bin/gridlistdemo" ] || [ ! -x "$bin/cubedemo" ]; then
        echo "The demonstration programs were not built; skipping them."
        return
    fi
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        heading "The designer demonstration program" "reportdemo"
        "$bin/reportdemo" &
        return
    fi
    heading "The demonstration programs, drawn without a display" \
        "reportdemo --screenshot reportdemo.png --example N; reportdemo --preview-shot N:FILE ..."
    mkdir -p "$shots"
    local text=$here/data/examples/orders.csv log
    log=$(mktemp)
    # The platform's notes about the missing display are shown only when a picture fails.
    shot() {
        if ! QT_QPA_PLATFORM=offscreen "$@" 2>"$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
    }
    shot "$bin/reportdemo" --screenshot "$shots/reportdemo.png"
    # Each example window; then the preview of its banded report (N) and of its data
    # report (8 + N), the text-file report (6) and the composite report (7).
    for n in 0 1 2 3 4 5; do
        shot "$bin/reportdemo" --example "$n" --screenshot "$shots/reportdemo-example-$n.png"
        shot "$bin/reportdemo" --preview-shot "$n:$shots/reportdemo-preview-$n.png"
        shot "$bin/reportdemo" --preview-shot "$((n + 8)):$shots/reportdemo-data-preview-$n.png"
    done
    shot "$bin/reportdemo" --text-file "$text" --preview-shot "6:$shots/reportdemo-preview-6.png"
    shot "$bin/reportdemo" --preview-shot "7:$shots/reportdemo-preview-7.png"
    shot "$bin/reportdemo" --example 3 --design-shot "$shots/reportdemo-designer.png"
    shot "$bin/reportdemo" --example 0 --description-shot "$shots/reportdemo-description.png"
    shot "$bin/gridlistdemo" --screenshot "$shots/gridlistdemo.png"
    shot "$bin/cubedemo" --screenshot "$shots/cubedemo.png"
    shot "$bin/cubedemo" --preview-shot "0:$shots/cubedemo-preview-0.png"
    for n in 0 1 2 3 4 5; do
        shot "$bin/gridlistdemo" --text-file "$text" \
            --preview-shot "$n:$shots/gridlistdemo-preview-$n.png"
    done
    rm -f "$log"
    printf 'The pictures of the demonstration programs are in %s:\n' "$shots"
    ls "$shots"
}
demos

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

# The example reports of the demonstration program, rendered from their definitions.
reports=$build/data/reports
customers="SELECT * FROM CUSTOMER ORDER BY Company"
render() {
    local name=$1
    shift
    heading "Banded report $name.kwr to PDF" "kwreport render $name.kwr --db KWDEMOS ... -o $out/$name.pdf"
    "$tool" render "$reports/$name.kwr" --db KWDEMOS "$@" -o "$out/$name.pdf"
}
render SimpleLst --dataset Customers="$customers"
render ColList --dataset Customers="$customers"
render SimpleGrp --dataset Orders="SELECT c.CustNo, c.Company, c.Phone, o.OrderNo, o.SaleDate, o.ShipVIA, o.PaymentMethod, o.AmountPaid FROM ORDERS o, CUSTOMER c WHERE o.CustNo = c.CustNo ORDER BY c.Company, o.OrderNo"
render MastDeta --dataset Customers="$customers" \
    --dataset Orders="SELECT * FROM ORDERS WHERE CustNo = :CustNo ORDER BY OrderNo" --master Orders=Customers
render ManyGrp --dataset Lines="SELECT c.CustNo, c.Company, o.OrderNo, o.SaleDate, i.ItemNo, p.PartNo, p.Description, p.ListPrice, i.Qty, i.Qty * p.ListPrice AS TOTAL FROM PARTS p, ITEMS i, ORDERS o, CUSTOMER c WHERE o.CustNo = c.CustNo AND i.OrderNo = o.OrderNo AND p.PartNo = i.PartNo ORDER BY c.Company, o.SaleDate, o.OrderNo, i.ItemNo"
render SimplePic --dataset Species="SELECT * FROM BIOLIFE ORDER BY Category, Common_Name"
heading "A report definition as text" "kwreport stream SimpleLst.kwr"
"$tool" stream "$reports/SimpleLst.kwr" | head -20

printf '\nThe example document is in %s (example.pgx, example_*.png, example.pdf).\n' "$out"
printf 'The example reports are in %s (SimpleLst.pdf, ColList.pdf, ...).\n' "$out"
