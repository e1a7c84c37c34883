#!/usr/bin/env bash
# Checks that every include between the folders of src/ points down a floor: a folder may use
# the folders of lower floors, and one folder of its own floor only where that one does not use
# it back. The floors, top first, as the README's map of the source folders shows them.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
    [app]=6 [cli]=6
    [report]=5
    [project]=4 [update]=4 [watch]=4 [registers]=4
    [exchange]=3 [data_map]=3 [image]=3
    [params]=2 [tables]=2
    [shell]=1 [net]=1
    [common]=0
)

failed=0
declare -A uses=()
for dir in src/*/; do
    folder=$(basename "$dir")
    if [ -z "${floor[$folder]+set}" ]; then
        echo "src/$folder has no floor: give it one in scripts/check_layers.sh and the README" >&2
        failed=1
        continue
    fi
    while IFS=: read -r file used; do
        [ "$used" = "$folder" ] && continue
        if [ -z "${floor[$used]+set}" ]; then
            echo "$file includes from src/$used, which has no floor" >&2
            failed=1
        elif [ "${floor[$used]}" -gt "${floor[$folder]}" ]; then
            echo "$file (floor ${floor[$folder]}) includes from src/$used (floor ${floor[$used]}): the arrow points up" >&2
            failed=1
        fi
        uses[$folder:$used]=$file
    done < <(grep -rHoE '^#include "[a-z_]+/' "$dir" | sed -E 's/^([^:]+):#include "([a-z_]+)\//\1:\2/' | sort -u)
done
for pair in "${!uses[@]}"; do
    a=${pair%%:*}
    b=${pair##*:}
    if [ "${floor[$a]}" = "${floor[$b]}" ] && [ -n "${uses[$b:$a]+set}" ] && [[ "$a" < "$b" ]]; then
        echo "src/$a and src/$b (both floor ${floor[$a]}) use each other: ${uses[$pair]} and ${uses[$b:$a]}" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "Every include between the folders of src/ points down."
exit "$failed"
