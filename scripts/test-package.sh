#!/usr/bin/env bash
# Installs a build of the library into a temporary prefix, then builds the consumer example
# against the installed package alone (find_package, then pkg-config) and runs it.
# Usage: test-package.sh BUILD_DIR [SANITIZE(ON|OFF)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
sanitize=${2:-OFF}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi

cmake --install "$build" --prefix "$prefix"

flags=""
if [ "$sanitize" = ON ]; then
    # A library built with the sanitizers needs their runtimes in the program as well.
    flags="-fsanitize=address,undefined"
fi

echo "== find_package(KwReport) from $prefix"
cmake -S "$root/examples/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$work/consumer"
KWREPORT_DATA="$prefix/share/kwreport" "$work/consumer/kwreport_consumer" "$work/customers.pdf"
pdftotext -layout "$work/customers.pdf" "$work/customers.txt"
grep -q "Company" "$work/customers.txt"
sqlite3 "$prefix/share/kwreport/kwdemos.sqlite" "SELECT Company FROM CUSTOMER ORDER BY Company LIMIT 1" \
    >"$work/first.txt"
grep -qF "$(cat "$work/first.txt")" "$work/customers.txt"
xmllint --html --noout "$work/customers.html"
grep -qF "$(cat "$work/first.txt" | sed 's/&/\&amp;/g')" "$work/customers.html"

echo "== pkg-config KwReport"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC $flags "$root/examples/consumer/main.cpp" -o "$work/consumer-pc" \
    $(pkg-config --cflags --libs KwReport) -Wl,-rpath,"$prefix/lib"
KWREPORT_DATA="$prefix/share/kwreport" "$work/consumer-pc" "$work/customers-pc.pdf"
test -s "$work/customers-pc.pdf"

# Nothing but the library's own namespace is exported.
foreign=$(nm -DC --defined-only "$prefix/lib/libKwReport.so" | awk '{ $1=""; $2=""; print }' |
    grep -v -E '^ *((typeinfo|typeinfo name|vtable|VTT|guard variable) for |(non-)?virtual thunk to )?kw::' || true)
if [ -n "$foreign" ]; then
    echo "symbols outside namespace kw are exported:" >&2
    echo "$foreign" | head -20 >&2
    exit 1
fi
echo "package test passed"
