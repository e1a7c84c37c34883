#!/usr/bin/env bash
# Builds the Debian package of the configurator from the build folder:
#   scripts/package.sh          build/package/kt40551_VERSION_ARCH.deb (builds what is missing)
#   scripts/package.sh --check  also checks it as CI does (needs root): its file list, lintian
#                               (no hardening note either), the AppStream metadata, that
#                               unstripped programs stop the package, a dependency for every
#                               library the programs link; then installs
#                               it, runs both programs as a user who cannot write to /usr
#                               (version, a compile of a test project, a start and stop of the
#                               configurator), proves nothing was written beside them, and
#                               removes the package again.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

check=false
case "${1:-}" in
--check) check=true ;;
"") ;;
*)
    echo "usage: scripts/package.sh [--check]" >&2
    exit 2
    ;;
esac

if $check && [ "$(id -u)" -ne 0 ]; then
    echo "package.sh --check installs the package with dpkg and runs as another user: run it as root" >&2
    exit 1
fi
kt_install_packages
kt_install_packages "${KT_PACKAGING_PACKAGES[@]}"

dir="$KT_ROOT/build"
kt_configure "$dir" -DKT_WERROR=ON
rm -f "$dir"/package/kt40551_*.deb
cmake --build "$dir" -j "$(nproc)" --target package
deb=$(echo "$dir"/package/kt40551_*.deb)
[ -f "$deb" ] || {
    echo "package.sh: no package was made" >&2
    exit 1
}
echo "$deb"
$check || exit 0

version=$(dpkg-deb -f "$deb" Version)
fail() {
    echo "package.sh --check: $*" >&2
    exit 1
}

# What the package holds: exactly these files, and its programs stripped.
icon_sizes=(16 22 24 32 48 64 128 256)
expected=$(
    printf '%s\n' ./usr/bin/Veltrano_MQTT ./usr/bin/kt40551 \
        ./usr/share/applications/example.tarvex.kt40551.desktop \
        ./usr/share/bash-completion/completions/kt40551 \
        ./usr/share/doc/kt40551/changelog.gz ./usr/share/doc/kt40551/copyright \
        ./usr/share/icons/hicolor/scalable/apps/kt40551.svg \
        ./usr/share/kt40551/LANGUAGE/English.lng \
        ./usr/share/kt40551/LANGUAGE/English.qm \
        ./usr/share/kt40551/examples/Booster_Station/MQTT_Set_Topic.xml \
        ./usr/share/kt40551/examples/Booster_Station/ModbusTCPM_SetAccess.xml \
        ./usr/share/kt40551/examples/Booster_Station/ParGen.xml \
        ./usr/share/man/man1/Veltrano_MQTT.1.gz ./usr/share/man/man1/kt40551.1.gz \
        ./usr/share/metainfo/example.tarvex.kt40551.metainfo.xml
    for size in "${icon_sizes[@]}"; do
        echo "./usr/share/icons/hicolor/${size}x${size}/apps/kt40551.png"
    done | LC_ALL=C sort
)
expected=$(echo "$expected" | LC_ALL=C sort)
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$files") >&2 || true
    fail "the package does not hold exactly the expected files (< expected, > in the package)"
fi
work=$(mktemp -d)
installed=false
gui=""
# What a configurator that writes beside itself would leave in /usr/bin.
beside=(Veltrano.xml LANGUAGE MASTER PROJECTS Ethernet_Update.xml)
cleanup() {
    # A configurator that did not stop is ended before its files go.
    if [ -n "$gui" ] && kill -0 "$gui" 2>/dev/null; then
        kill -KILL "$gui"
        wait "$gui" 2>/dev/null || true
    fi
    # A failed check leaves nothing behind in /usr/bin either.
    local name
    for name in "${beside[@]}"; do
        if [ -e "$work/stamp" ] && [ -e "/usr/bin/$name" ] && [ "/usr/bin/$name" -nt "$work/stamp" ]; then
            rm -rf "/usr/bin/${name:?}"
        fi
    done
    if $installed; then
        dpkg --purge kt40551 >/dev/null || echo "package.sh --check: could not remove kt40551" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/root"
for program in Veltrano_MQTT kt40551; do
    [[ $(file "$work/root/usr/bin/$program") == *", stripped"* ]] || fail "$program is not stripped"
done

lintian --fail-on error "$deb"
# The programs are built with the hardening Debian expects: lintian has no note on it.
hardening=$(lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null | grep ' hardening-' || true)
[ -z "$hardening" ] || fail "lintian notes missing hardening: $hardening"

# Software centres list the configurator by its AppStream metadata, named after its desktop
# entry and valid (checked without the network).
appstreamcli validate --no-net "$work/root/usr/share/metainfo/example.tarvex.kt40551.metainfo.xml" ||
    fail "the AppStream metadata is not valid"
for size in "${icon_sizes[@]}"; do
    [[ $(file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/kt40551.png") == *"PNG image data, $size x $size,"* ]] ||
        fail "the ${size}x${size} icon is not a PNG picture of that size"
done

# A program that comes out of the install step unstripped stops the package step.
if unstripped=$(cpack --config "$dir/CPackConfig.cmake" -D CPACK_STRIP_FILES=OFF \
    -D CPACK_PACKAGE_DIRECTORY="$work/unstripped" 2>&1); then
    fail "a package was made of unstripped programs"
fi
[[ $unstripped == *" is not stripped "* ]] || fail "the package step did not say why it stopped: $unstripped"
[ -z "$(find "$work/unstripped" -name '*.deb' 2>/dev/null)" ] || fail "a package of unstripped programs was left behind"

# The package that owns a file; dpkg knows a file under one of its names only (/lib or
# /usr/lib, the link or its target).
package_of() {
    local target candidate found
    target=$(readlink -f "$1")
    for candidate in "$1" "$target" "${1#/usr}" "/usr${1#/usr}" "${target#/usr}" "/usr${target#/usr}"; do
        if found=$(dpkg -S "$candidate" 2>/dev/null); then
            echo "${found%%:*}"
            return 0
        fi
    done
    return 1
}

# Every library a program links directly comes from a package that the package depends on.
depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
for program in "$work"/root/usr/bin/*; do
    for soname in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
        # awk reads all of ldconfig's list: a reader that stops early fails the pipe.
        library=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
        [ -n "$library" ] || fail "$(basename "$program") links $soname, which is not installed here"
        owner=$(package_of "$library") || fail "no package owns $library"
        [[ $depends == *" $owner "* ]] || fail "$(basename "$program") links $soname from $owner, which Depends does not name"
    done
done

# Installed on this machine, then used by a user without write access to /usr.
if dpkg-query -W -f='${Status}' kt40551 2>/dev/null | grep -q "install ok installed"; then
    fail "kt40551 is already installed here; the check installs and removes it, so remove it first"
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -i "$deb" >/dev/null; then
    installed=true
    apt-get install -f -y -qq --no-install-recommends >/dev/null
fi
installed=true
stamp="$work/stamp"
touch "$stamp"
sleep 1
nothing_beside() {
    local name
    for name in "${beside[@]}"; do
        [ ! -e "/usr/bin/$name" ] || fail "/usr/bin/$name was written beside the installed programs"
    done
}

user=nobody
home="$work/home"
mkdir -p "$home"
cp -r "$KT_ROOT/tests/data/image/full" "$work/project"
mkdir -p "$work/project/bin"
chown -R "$user" "$home" "$work/project"
chmod 755 "$work"
# A clean environment, as the user or (as_root) as root; the command replaces the prefix's
# processes, so that a signal to a started program reaches the program itself.
clean=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
user_prefix=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "${clean[@]}")
root_prefix=("${clean[@]}")
as_user() { "${user_prefix[@]}" "$@"; }
as_user test -w /usr/bin && fail "$user may write to /usr/bin; the check needs a user who may not"

for program in kt40551 Veltrano_MQTT; do
    [ "$(as_user "$program" --version)" = "$program $version" ] || fail "$program --version does not print $version"
done
as_user kt40551 compile "$work/project" || fail "kt40551 could not compile the test project"
[ -s "$work/project/bin/bank1.bin" ] && [ -s "$work/project/bin/bank2.bin" ] || fail "the compile wrote no bank files"
[[ $(as_user kt40551 help) == *$'\n  kt40551 compile '* ]] || fail "kt40551 help does not list compile"
as_user kt40551 check --all /usr/share/kt40551/examples/Booster_Station >/dev/null ||
    fail "the installed example plant does not pass kt40551 check --all"

# The configurator starts, fills its user's data folder and writes its settings there when it
# is asked to stop; as the user, and as root, who could write beside it but must not.
start_and_stop() { # start_and_stop user_prefix|root_prefix
    local data="$home/.local/share/kt40551"
    local -n prefix=$1
    rm -rf "$home/.local"
    "${prefix[@]}" Veltrano_MQTT >"$work/gui.log" 2>&1 &
    gui=$!
    local pid=$gui waited=0
    until [ -f "$data/LANGUAGE/English.lng" ]; do
        nothing_beside
        kill -0 "$pid" 2>/dev/null || fail "the configurator ended at its start: $(cat "$work/gui.log")"
        [ "$waited" -lt 300 ] || fail "the configurator did not make its data folder $data"
        sleep 0.1
        waited=$((waited + 1))
    done
    sleep 1
    kill -TERM "$pid"
    wait "$pid" || fail "the configurator did not end cleanly when asked to stop: $(cat "$work/gui.log")"
    gui=""
    [ -f "$data/Veltrano.xml" ] || fail "the configurator did not write its settings into $data"
    for folder in MASTER PROJECTS; do
        [ -d "$data/$folder" ] || fail "the configurator did not make $data/$folder"
    done
    [ "$(stat -c %a "$data")" = 700 ] || fail "$data may be read by others"
    cmp -s "$data/LANGUAGE/English.lng" /usr/share/kt40551/LANGUAGE/English.lng ||
        fail "the language file was not copied whole"
}
start_and_stop user_prefix
start_and_stop root_prefix

# Nothing was written beside the installed programs or among the package's files.
nothing_beside
written=$(find /usr/share/kt40551 -newer "$stamp")
[ -z "$written" ] || fail "written among the package's files: $written"
changed=$(dpkg --verify kt40551)
[ -z "$changed" ] || fail "files of the package changed: $changed"
echo "package.sh --check: $deb passed"
