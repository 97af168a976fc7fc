#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: when everything is already there it only asks dpkg and returns.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache make pkg-config git clang libclang-rt-14-dev
    clang-format clang-tidy
    # Qt 6
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    qt6-svg-dev
    # the PDF writer: font subsets and compression
    libharfbuzz-dev libdeflate-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # fonts with the metrics of the classic office faces
    fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-crosextra-carlito
    fonts-urw-base35
    # readers the tests open our output with
    poppler-utils qpdf libwmf-bin libxml2-utils libreoffice-draw-nogui fp-compiler fp-units-base
    libreoffice-calc-nogui libreoffice-writer-nogui python3-xlrd
    # data
    sqlite3 postgresql-15 postgresql-client-15 python3
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
