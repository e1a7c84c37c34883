#!/usr/bin/env bash
# Formats every C++ source of the repository with its .clang-format.
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  only report files that are not formatted (non-zero exit)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is not installed (apt-get install clang-format)" >&2
    exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "All ${#files[@]} C++ files are formatted."
else
    clang-format -i "${files[@]}"
fi
