#!/bin/sh
# Checks every gateway project of a repository, for a CI pipeline of any kind:
#
#   doc/ci_check_projects.sh [ROOT [RESULTS]]
#
# Every folder under ROOT (default: the current folder) that holds a ParGen.xml is a project;
# each is checked with 'kt40551 check --all --json', its JSON document kept in RESULTS (default:
# kt40551-check) as PROJECT_PATH.json for the pipeline's artifacts, and one line printed per
# project. The errors of a failing project are printed too when jq is installed. Exits 1 when
# any project fails its check or when there is no project at all, 0 otherwise. KT40551 names
# the tool when it is not on the PATH.
set -eu

root=${1:-.}
results=${2:-kt40551-check}
tool=${KT40551:-kt40551}
mkdir -p "$results"

list="$results/projects.txt"
find "$root" -name ParGen.xml -type f | sed 's|/ParGen.xml$||' | sort >"$list"
checked=0
failed=0
while IFS= read -r project; do
    checked=$((checked + 1))
    # The results keep the project's path, its slashes as "__".
    name=$(printf '%s' "$project" | sed -e 's|^\./||' -e 's|/|__|g')
    out="$results/$name.json"
    if "$tool" check --all --json "$project" >"$out"; then
        echo "ok      $project"
    else
        failed=$((failed + 1))
        echo "FAILED  $project"
        if command -v jq >/dev/null 2>&1; then
            jq -r '.error // empty, (.findings[] | select(.severity == "error") |
                "        \(.document // "-"): \(if .table then "\(.table) row \(.row): " else "" end)\(if .column then "\(.column): " else "" end)\(.message)")' "$out"
        fi
    fi
done <"$list"

if [ "$checked" -eq 0 ]; then
    echo "No project (a folder with ParGen.xml) under $root" >&2
    exit 1
fi
echo "$checked projects checked, $failed failed; the JSON of each is in $results"
[ "$failed" -eq 0 ]
