#!/usr/bin/env bash
# Sets everything up and starts the configurator from the build's program folder.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

kt_install_packages
kt_configure "$KT_ROOT/build"
cmake --build "$KT_ROOT/build" --target Veltrano_MQTT kt40551

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "There is no display to show the configurator on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Run it from a desktop session, or under a virtual one: xvfb-run scripts/run.sh" >&2
    echo "The command-line tool needs no display: $KT_ROOT/build/bin/kt40551 help" >&2
    exit 1
fi
exec "$KT_ROOT/build/bin/Veltrano_MQTT" "$@"
