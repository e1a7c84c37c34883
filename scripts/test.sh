#!/usr/bin/env bash
# Sets everything up, builds and runs every test. Non-zero exit on any failure.
#   scripts/test.sh             the whole program: core and window tests
#   scripts/test.sh --sanitize  the Qt-free core and its tests under ASan and UBSan
set -euo pipefail
source "$(dirname "$0")/setup.sh"

kt_install_packages
jobs=$(nproc)

if [ "${1:-}" = "--sanitize" ]; then
    dir="$KT_ROOT/build-sanitize"
    kt_configure "$dir" -DKT_BUILD_GUI=OFF -DKT_SANITIZE=ON -DKT_WERROR=ON
else
    dir="$KT_ROOT/build"
    kt_configure "$dir" -DKT_WERROR=ON
fi
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$KT_ROOT/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
