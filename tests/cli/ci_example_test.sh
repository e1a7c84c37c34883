#!/usr/bin/env bash
# The CI example doc/ci_check_projects.sh over a repository of two projects, one of which fails
# its check: it names both, keeps the JSON of each and fails; without the failing one it passes;
# with no project at all it fails.
#   ci_example_test.sh KT40551 SOURCE_DIR
set -euo pipefail
tool=$1
source_dir=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/repo/site a" "$dir/repo/site b" "$dir/empty"
cp -r "$source_dir/tests/data/image/full" "$dir/repo/site a/Plant4"
cp -r "$source_dir/tests/data/image/full" "$dir/repo/site b/Plant5"
sed -i 's|Dimension="4"|Dimension="3"|' "$dir/repo/site b/Plant5/MQTT_Set_Topic.xml"

fails=0
fail() {
    echo "FAIL $*"
    fails=$((fails + 1))
}
cd "$dir"
code=0
KT40551=$tool sh "$source_dir/doc/ci_check_projects.sh" repo results >out 2>&1 || code=$?
[ "$code" = 1 ] || fail "exit $code with a failing project: $(cat out)"
grep -qx 'ok      repo/site a/Plant4' out || fail "the passing project is not named: $(cat out)"
grep -qx 'FAILED  repo/site b/Plant5' out || fail "the failing project is not named: $(cat out)"
grep -q '2 projects checked, 1 failed' out || fail "no summary: $(cat out)"
grep -q '"passed":false' "results/repo__site b__Plant5.json" || fail "no JSON of the failing project"
grep -q '"passed":true' "results/repo__site a__Plant4.json" || fail "no JSON of the passing project"

rm -r "repo/site b"
KT40551=$tool sh "$source_dir/doc/ci_check_projects.sh" repo >out 2>&1 || fail "exit $? with passing projects: $(cat out)"
code=0
KT40551=$tool sh "$source_dir/doc/ci_check_projects.sh" empty >out 2>&1 || code=$?
[ "$code" = 1 ] || fail "exit $code without a project"
[ "$fails" = 0 ] && echo "The CI example fails on a failing project and passes without one."
exit "$fails"
