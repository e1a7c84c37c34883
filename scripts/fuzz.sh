#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each for SECONDS seconds, as many at
# once as there are processors, starting from the seed corpora in fuzz/corpus with the dictionary
# of the documents' names. The growing corpora stay in build-fuzz/corpus; an input that breaks a
# target is kept in build-fuzz/findings and makes the script fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    (default 30 seconds, every target)
set -euo pipefail
source "$(dirname "$0")/setup.sh"

KT_PACKAGES+=(clang libclang-rt-14-dev)
kt_install_packages

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(language settings version_answer echo_reply pargen topics access topic_document access_document
        table_csv xlsx compile decode template_span update_log data_map certificate tab_text watch_message
        test_value register_list)
fi

dir="$KT_ROOT/build-fuzz"
CC=clang CXX=clang++ kt_configure "$dir" -DKT_FUZZ=ON -DKT_BUILD_GUI=OFF -DKT_BUILD_TESTS=OFF -DKT_WERROR=ON
cmake --build "$dir" -j "$(nproc)"

mkdir -p "$dir/findings" "$dir/logs"
export LSAN_OPTIONS=suppressions=$KT_ROOT/scripts/lsan.supp:print_suppressions=0

# One target: its corpus, its log, and a status file that the summary below reads.
run_target() {
    local t=$1 corpus="$dir/corpus/$1" log="$dir/logs/$1.log"
    mkdir -p "$corpus"
    cp -n "$KT_ROOT/fuzz/corpus/$t"/* "$corpus"/
    if nice -n 10 "$dir/fuzz/fuzz_$t" "$corpus" -dict="$KT_ROOT/fuzz/documents.dict" \
        -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -max_len=65536 \
        -artifact_prefix="$dir/findings/$t-" -print_final_stats=1 >"$log" 2>&1; then
        echo ok >"$dir/logs/$t.status"
    else
        echo finding >"$dir/logs/$t.status"
    fi
}

# As many targets at once as there are processors; each is one process.
jobs_max=$(nproc)
running=0
for t in "${targets[@]}"; do
    rm -f "$dir/logs/$t.status"
    if [ "$running" -ge "$jobs_max" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
wait

passed=0
failed=0
for t in "${targets[@]}"; do
    log="$dir/logs/$t.log"
    if [ "$(cat "$dir/logs/$t.status" 2>/dev/null)" = ok ]; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s, no finding"
        passed=$((passed + 1))
    else
        echo "fuzz_$t: FINDING (inputs in $dir/findings, log $log):"
        tail -n 40 "$log"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
