#!/usr/bin/env bash
# Takes the pictures of the user's guide from the real windows: the configurator of build/bin on
# a virtual display (Xvfb and openbox, driven with xdotool as scripts/smoke.sh does), over the
# example plant, made through "New Configuration from the Example Plant...". The update window,
# the watch and the acceptance report run over a copy of it whose broker and devices are this
# machine: a mosquitto on a free loopback port, a stand-in gateway publishing on it
# (scripts/stand_in_gateway.py) and a stand-in updater; the example's own addresses are never
# contacted. Fails when a picture cannot be taken, so that the guide never shows a window that
# no longer exists; the smoke run takes them into a temporary folder for that check.
#   scripts/screenshots.sh [FOLDER]    the pictures (PNG) into FOLDER, by default doc/pictures
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PROGRAM="$ROOT/build/bin/Veltrano_MQTT"
OUT=$(realpath -m "${1:-$ROOT/doc/pictures}")

MAIN_TITLE="Tarvex - Configurator KT40551 - Modbus TCP Master / MQTT "
NEW_TITLE="Create New Configuration"
PARGEN_TITLE="Set Communication"
TOPICS_TITLE="Set MQTT Topics"
TEMPLATE_TITLE="Set Template"
ACCESS_TITLE="Set Modbus TCP Master Access"
MAP_TITLE="Data map"
UPDATE_TITLE="Update Device by Ethernet (UDP)"
WATCH_TITLE="Watch the broker"
REPORT_TITLE="Acceptance report"
BOX_TITLE="Veltrano_MQTT"
PROJECT=Booster_Station
PICTURES=(main_window set_communication topic_table template_window data_map access_table update_window
    watch_window report_first_page)

X_NAME=screenshots
X_SCREEN=1600x1200x24
source "$ROOT/scripts/x_session.sh"
need_tools Xvfb openbox xdotool xwininfo xprop maim mosquitto pdftoppm python3 od
[ -x "$PROGRAM" ] || fail "$PROGRAM is missing; run scripts/test.sh first"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kt40551-screenshots.XXXXXX")
APP_PID=
BROKER_PID=
GATEWAY_PID=
cleanup() {
    stop_process "$GATEWAY_PID"
    stop_process "$APP_PID"
    stop_process "$BROKER_PID"
    stop_display
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

is_png() { [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
# The picture of a window's client area, without the pointer.
take() {
    local window=$1 name=$2
    xdotool mousemove 0 0
    sleep 0.3
    maim --hidecursor --window "$window" "$OUT/$name.png" 2>"$WORK/maim.log" ||
        fail "$name: maim could not take the picture: $(cat "$WORK/maim.log")"
    is_png "$OUT/$name.png" || fail "$name: no PNG picture was written"
    step "$name.png"
}
# Resizes a window and waits until it has that size.
resize() {
    xdotool windowsize "$1" "$2" "$3"
    sized() { [ "$(window_size "$1")" = "$2 $3" ]; }
    within_limit sized "$1" "$2" "$3" || fail "the window $(xdotool getwindowname "$1") kept its size"
}
start_configurator() {
    "$FOLDER/Veltrano_MQTT" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    MAIN=$(wait_window "$MAIN_TITLE")
}
stop_configurator() {
    click_at "$MAIN" 657 33
    app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
    within_limit app_ended || fail "the configurator did not end after its close button"
    wait "$APP_PID" || fail "the configurator ended with status $?"
    APP_PID=
}
# Opens a window with a button of the main window and prints its id.
open_from_main() {
    click_at "$MAIN" 165 "$1"
    wait_window "$2"
}
close_with_escape() {
    press "$1" Escape
    wait_gone "$1" "$2"
}

mkdir -p "$OUT" "$WORK/program" "$WORK/bin"
for name in "${PICTURES[@]}"; do
    rm -f "$OUT/$name.png"
done
start_display

# A program folder of its own, off the network, with the device at the loopback address, a
# stand-in updater, and a stand-in for the desktop's opener of documents (the saved report).
FOLDER="$WORK/program"
cp "$PROGRAM" "$FOLDER/"
cat >"$FOLDER/Veltrano.xml" <<'EOF'
<Conf_Settings><lastipadd><ipaddress>127.0.0.1</ipaddress></lastipadd><lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update><enable_jump_field_tables>0</enable_jump_field_tables><Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>
EOF
cat >"$FOLDER/Ethernet_Update" <<'EOF'
#!/bin/sh
# Stand-in for the device updater: notes that it started with its job, and when it ended.
[ -f Ethernet_Update.xml ] || exit 1
echo started >>updater.log
echo ended >>updater.log
EOF
chmod +x "$FOLDER/Ethernet_Update"
printf '#!/bin/sh\necho "$@" >>"%s/opened.log"\n' "$WORK" >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

# ---------------------------------------------------------------------------------------------
# The example plant, as a newcomer makes it: the New button's context menu, its second entry.

start_configurator
xdotool mousemove --window "$MAIN" 165 130 click 3
sleep 0.5
xdotool key --clearmodifiers Down Down Return
W=$(wait_window "$NEW_TITLE")
type_text "$W" "$PROJECT"
press "$W" Return
wait_gone "$W" "$NEW_TITLE"
PROJECT_DIR="$FOLDER/PROJECTS/$PROJECT"
wait_file "$PROJECT_DIR/ModbusTCPM_SetAccess.xml" "New Configuration from the Example Plant..."
take "$MAIN" main_window

W=$(open_from_main 174 "$PARGEN_TITLE")
resize "$W" 460 980
take "$W" set_communication
close_with_escape "$W" "$PARGEN_TITLE"

W=$(open_from_main 218 "$TOPICS_TITLE")
resize "$W" 1320 560
take "$W" topic_table
# A double click on the second publish row's template opens the template window.
xdotool mousemove --window "$W" 785 146 click --repeat 2 --delay 80 1
T=$(wait_window "$TEMPLATE_TITLE")
take "$T" template_window
close_with_escape "$T" "$TEMPLATE_TITLE"
# "Data map..." stands just above "Watch the broker...", the last entry of the grid's menu.
xdotool mousemove --window "$W" 400 200 click 3
sleep 0.5
xdotool key --clearmodifiers Up Up Return
D=$(wait_window "$MAP_TITLE")
resize "$D" 1000 520
take "$D" data_map
close_with_escape "$D" "$MAP_TITLE"
close_with_escape "$W" "$TOPICS_TITLE"

W=$(open_from_main 262 "$ACCESS_TITLE")
resize "$W" 1020 420
take "$W" access_table
close_with_escape "$W" "$ACCESS_TITLE"
stop_configurator

# ---------------------------------------------------------------------------------------------
# The update, the watch and the report over the project with this machine as its broker and
# devices: a broker on a free loopback port and a stand-in gateway publishing the topics, one of
# them (row 4, every second) left out so that the watch shows it silent.

PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$PORT" >"$WORK/mosquitto.conf"
mosquitto -c "$WORK/mosquitto.conf" >"$WORK/mosquitto.log" 2>&1 &
BROKER_PID=$!
broker_listens() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1)" 2>/dev/null; }
within_limit broker_listens || fail "mosquitto did not listen on 127.0.0.1:$PORT: $(tail -n 3 "$WORK/mosquitto.log")"
sed -i -e "s|<MQTT_Server_URL>[^<]*</MQTT_Server_URL>|<MQTT_Server_URL>127.0.0.1</MQTT_Server_URL>|" \
    -e "s|<MQTT_Server_Port>[^<]*</MQTT_Server_Port>|<MQTT_Server_Port>$PORT</MQTT_Server_Port>|" \
    -e "s|<NTP_Server_URL>[^<]*</NTP_Server_URL>|<NTP_Server_URL>127.0.0.1</NTP_Server_URL>|" "$PROJECT_DIR/ParGen.xml"
sed -i 's|IP_Address="[^"]*"|IP_Address="127.0.0.1"|g' "$PROJECT_DIR/ModbusTCPM_SetAccess.xml"
grep -q "<MQTT_Server_URL>127.0.0.1<" "$PROJECT_DIR/ParGen.xml" || fail "the copy's broker is not this machine"
! grep -qE 'IP_Address="(192\.0\.2|198\.51\.100|203\.0\.113)\.' "$PROJECT_DIR/ModbusTCPM_SetAccess.xml" ||
    fail "the copy still names the example's devices"
# The updater is handed the firmware of MASTER with the configuration: a stand-in.
printf 'stand-in firmware\n' >"$FOLDER/MASTER/Sim40551.sim"
python3 "$ROOT/scripts/stand_in_gateway.py" "$PORT" "$PROJECT_DIR" --skip 4 >"$WORK/gateway.log" 2>&1 &
GATEWAY_PID=$!
step "mosquitto on 127.0.0.1:$PORT and a stand-in gateway publishing the project's topics"

start_configurator
W=$(open_from_main 306 "$UPDATE_TITLE")
type_text "$W" 127.0.0.1
read -r WIDTH HEIGHT < <(window_size "$W")
click_at "$W" $((WIDTH - 108)) $((HEIGHT - 20))
updater_ended() { grep -q ended "$FOLDER/updater.log" 2>/dev/null; }
within_limit updater_ended || fail "the updater did not run (is ICMP allowed? the ping of 127.0.0.1 needs it)"
# The offer to watch the gateway: Enter takes its default, No.
B=$(wait_window "$BOX_TITLE")
press "$B" Return
wait_gone "$B" "the offer to watch the broker"
take "$W" update_window
# "Acceptance report..." stands between Cancel and "Execute Update Firmware" after a hand-off.
click_at "$W" $(((122 + WIDTH - 216) / 2)) $((HEIGHT - 20))
S=$(wait_window "$REPORT_TITLE")
type_text "$S" "$WORK/report.pdf"
press "$S" Return
wait_gone "$S" "$REPORT_TITLE"
wait_file "$WORK/report.pdf" "Acceptance report..."
opened() { grep -q report.pdf "$WORK/opened.log" 2>/dev/null; }
within_limit opened || fail "the saved report was not opened"
pdftoppm -f 1 -l 1 -r 60 -png -singlefile "$WORK/report.pdf" "$OUT/report_first_page" ||
    fail "pdftoppm could not draw the report's first page"
is_png "$OUT/report_first_page.png" || fail "report_first_page: no PNG picture was written"
step "report_first_page.png"
close_with_escape "$W" "$UPDATE_TITLE"

# "Watch the broker..." is the last entry of the topic grid's menu.
W=$(open_from_main 218 "$TOPICS_TITLE")
xdotool mousemove --window "$W" 400 200 click 3
sleep 0.5
xdotool key --clearmodifiers Up Return
X=$(wait_window "$WATCH_TITLE")
resize "$X" 1260 660
# The timers of the example are 1 s and 5 s: after 6 s each has come, and row 4 is silent.
sleep 6
take "$X" watch_window
close_with_escape "$X" "$WATCH_TITLE"
close_with_escape "$W" "$TOPICS_TITLE"
stop_configurator

for name in "${PICTURES[@]}"; do
    [ -s "$OUT/$name.png" ] || fail "$name.png was not taken"
done
say "took ${#PICTURES[@]} pictures into $OUT in $(elapsed) s"
