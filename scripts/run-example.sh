#!/usr/bin/env bash
# The main program on the bundled example: shows what the command-line tool does.
set -euo pipefail
build=${1:-build/release}
tool=$build/bin/kwreport
"$tool" --help
