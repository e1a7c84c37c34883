#!/usr/bin/env bash
# Installs the Debian packages the configurator needs to build and run its tests.
# Sourced by run.sh and test.sh; safe to run again (installs only what is missing).
set -euo pipefail

KT_PACKAGES=(
    cmake ninja-build g++ pkg-config clang-format git
    qt6-base-dev qt6-svg-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools # lupdate and lrelease for the windows' translations
    libpugixml-dev libexpat1-dev libcsv-dev
    libssl-dev openssl libmosquitto-dev libmodbus-dev libxlsxwriter-dev libzip-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev # the tool's --json output
    python3-jsonschema python3-html5lib # tests: the --json output against its schema, the report's HTML
    poppler-utils # tests: pdftoppm renders the report's PDF
    mosquitto
    rabbitmq-server # tests: a second broker implementation, MQTT 3.1.1 only (its MQTT plugin)
    xvfb openbox xdotool x11-utils xclip
    maim # scripts/screenshots.sh takes the guide's pictures with it
    librsvg2-bin # rsvg-convert draws the package's PNG icons from its SVG
)

# What scripts/package.sh needs besides: dpkg-shlibdeps for the package's dependencies, lintian,
# file and appstreamcli (appstream) to check it.
KT_PACKAGING_PACKAGES=(dpkg-dev lintian file appstream)

kt_missing_packages() {
    # kt_missing_packages [PACKAGE...]: of the given packages (default KT_PACKAGES), those not installed
    [ $# -gt 0 ] || set -- "${KT_PACKAGES[@]}"
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            echo "$p"
        fi
    done
}

kt_install_packages() {
    # kt_install_packages [PACKAGE...]: installs those of the given packages (default KT_PACKAGES)
    # that are missing
    local missing
    missing=$(kt_missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing missing Debian packages:" $missing
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and installing them needs root: $missing" >&2
            echo "Run this script as root, or install them with: apt-get install $missing" >&2
            exit 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    # shellcheck disable=SC2086
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing
}

kt_configure() {
    # kt_configure BUILD_DIR [cmake options...]
    local dir=$1
    shift
    # A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
    local launcher=()
    if command -v ccache >/dev/null 2>&1 && [ -z "${CXX:-}" ]; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$KT_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
}

KT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export KT_ROOT
