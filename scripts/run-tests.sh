#!/usr/bin/env bash
# Runs every test of a build folder. Where this machine can run a throwaway PostgreSQL
# server (as root, with PostgreSQL 15 installed), the data-access tests run against it too;
# elsewhere those tests are skipped with a message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/test}" && pwd)
jobs=${2:-2}

if [ -z "${KWREPORT_TEST_PG:-}" ] && [ "$(id -u)" = 0 ] &&
    [ -x /usr/lib/postgresql/15/bin/initdb ]; then
    if KWREPORT_TEST_PG=$(KW_SAMPLE_GENERATOR="$build/data/sample/kwsample" \
        bash "$root/scripts/pg-test-server.sh" start); then
        export KWREPORT_TEST_PG
        trap 'bash "$root/scripts/pg-test-server.sh" stop' EXIT
    elif [ "${CI:-}" = true ]; then
        echo "run-tests: the PostgreSQL test server did not start" >&2
        exit 1
    else
        echo "run-tests: the PostgreSQL test server did not start; its tests are skipped" >&2
    fi
fi

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
