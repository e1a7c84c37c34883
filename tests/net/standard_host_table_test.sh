#!/usr/bin/env bash
# Runs the connection tests once more with Debian's standard host table, where "localhost" is ::1
# first and then 127.0.0.1, in a mount namespace of their own (the machine's table is not
# touched). Skipped (77) where no mount namespace can be made, as for a user without the right.
#   standard_host_table_test.sh TEST_BINARY GTEST_FILTER
set -euo pipefail
binary=$1
filter=$2
if ! unshare -m true 2>/dev/null; then
    echo "no mount namespace can be made here; skipped"
    exit 77
fi
hosts=$(mktemp)
trap 'rm -f "$hosts"' EXIT
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$hosts"
exec unshare -m sh -c 'mount --bind "$1" /etc/hosts && getent ahosts localhost | head -1 && exec "$2" --gtest_filter="$3"' \
    sh "$hosts" "$binary" "$filter"
