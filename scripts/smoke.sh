#!/usr/bin/env bash
# A smoke run of the configurator on a real X display: Xvfb with the openbox window manager,
# driven with xdotool as a person would (mouse clicks on the buttons, keys to the focused window).
# It catches what the offscreen window tests cannot see: native windows, focus, keyboard state
# and modal windows across nested event loops. It uses build/bin from scripts/test.sh and starts
# the configurator from a temporary program folder with a stand-in updater, and ends with
# scripts/screenshots.sh into a temporary folder. One line per step; every wait is bounded;
# everything it started is stopped on exit.
#   scripts/smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PROGRAM="$ROOT/build/bin/Veltrano_MQTT"

# Runs of "Update Device UDP" -> "Execute Update Firmware", each closed another way.
CLOSE_WAYS=(Escape Cancel "close box")

MAIN_TITLE="Tarvex - Configurator KT40551 - Modbus TCP Master / MQTT "
NEW_TITLE="Create New Configuration"
PARGEN_TITLE="Set Communication"
TOPICS_TITLE="Set MQTT Topics"
ACCESS_TITLE="Set Modbus TCP Master Access"
UPDATE_TITLE="Update Device by Ethernet (UDP)"
MAP_TITLE="Data map"
SAVE_MAP_TITLE="Save the data map picture"
ABOUT_TITLE="About..."
BOX_TITLE="Veltrano_MQTT"
IMAGE_TITLE="Choose the bank1.bin of the image to make a configuration from"
REPORT_TITLE="Acceptance report"
MAKING_TITLE="Making the acceptance report"
PROJECT=Smoke

X_NAME=smoke
source "$ROOT/scripts/x_session.sh"
need_tools Xvfb openbox xdotool xwininfo xprop xclip
[ -x "$PROGRAM" ] || fail "$PROGRAM is missing; run scripts/test.sh first"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kt40551-smoke.XXXXXX")
APP_PID=
CLIP_PID=
cleanup() {
    stop_process "$CLIP_PID"
    stop_process "$APP_PID"
    stop_display
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The main window answers: its Info button opens the About window, which Escape closes.
main_answers() {
    local main about
    main=$(wait_window "$MAIN_TITLE")
    click_at "$main" 541 33
    about=$(wait_window "$ABOUT_TITLE")
    press "$about" Escape
    wait_gone "$about" "$ABOUT_TITLE"
}

# ---------------------------------------------------------------------------------------------
# A display with a window manager, on a free display number far from the usual ones.

mkdir -p "$WORK/program"
start_display

# ---------------------------------------------------------------------------------------------
# A program folder of its own: the configurator, settings that keep it off the network (no
# version check) with the device at the loopback address, and a stand-in updater that notes
# each start and the document it was handed.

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
sleep 1
echo ended >>updater.log
EOF
chmod +x "$FOLDER/Ethernet_Update"
UPDATER_LOG="$FOLDER/updater.log"
# The desktop's opener of documents is a stand-in too, found first on the PATH: it notes what it
# was asked to open, so that a saved report opens the same way on every machine.
OPENED_LOG="$WORK/opened.log"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$OPENED_LOG" >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"

PATH="$WORK/bin:$PATH" "$FOLDER/Veltrano_MQTT" >"$WORK/app.log" 2>&1 &
APP_PID=$!
MAIN=$(wait_window "$MAIN_TITLE")
step "the configurator shows its main window"

# ---------------------------------------------------------------------------------------------
# A new project.

click_at "$MAIN" 165 130
W=$(wait_window "$NEW_TITLE")
type_text "$W" "$PROJECT"
press "$W" Return
wait_gone "$W" "$NEW_TITLE"
project_folder() { [ -d "$FOLDER/PROJECTS/$PROJECT/bin" ]; }
within_limit project_folder || fail "the project folder PROJECTS/$PROJECT was not made"
PROJECT_DIR="$FOLDER/PROJECTS/$PROJECT"
main_answers
step "New Configuration made the project \"$PROJECT\"; the main window answers"

# "Set Communication": OK refuses the new project's empty NTP poll time and the window stays as it
# was; Escape closes it unchanged. With the parameters of a complete project in place, OK saves.
click_at "$MAIN" 165 174
W=$(wait_window "$PARGEN_TITLE")
read -r WIDTH HEIGHT < <(window_size "$W")
# OK stands left of Cancel at the right of the button bar.
click_at "$W" $((WIDTH - 140)) $((HEIGHT - 20))
BOX=$(wait_window "$BOX_TITLE")
press "$BOX" Return
wait_gone "$BOX" "message box"
[ ! -e "$PROJECT_DIR/ParGen.xml" ] || fail "$PARGEN_TITLE saved parameters that failed the check"
press "$W" Escape
wait_gone "$W" "$PARGEN_TITLE"
# TLS off: the sample's certificate files are stand-ins, whose warnings have no part in this run.
sed 's|<TLS_Enable>1</TLS_Enable>|<TLS_Enable>0</TLS_Enable>|' \
    "$ROOT/tests/data/image/full/ParGen.xml" >"$PROJECT_DIR/ParGen.xml"
touch -d '2000-01-01' "$PROJECT_DIR/ParGen.xml"
click_at "$MAIN" 165 174
W=$(wait_window "$PARGEN_TITLE")
read -r WIDTH HEIGHT < <(window_size "$W")
click_at "$W" $((WIDTH - 140)) $((HEIGHT - 20))
wait_gone "$W" "$PARGEN_TITLE"
saved() { [ "$(stat -c %Y "$PROJECT_DIR/ParGen.xml")" -gt 946684800 ]; }
within_limit saved || fail "$PARGEN_TITLE: OK did not save ParGen.xml"
main_answers
step "$PARGEN_TITLE: OK refused the empty poll time, Escape closed it, OK saved; the main window answers"

# Both table windows: OK saves their (empty) tables.
for entry in "218:$TOPICS_TITLE:MQTT_Set_Topic.xml" "262:$ACCESS_TITLE:ModbusTCPM_SetAccess.xml"; do
    IFS=: read -r top title document <<<"$entry"
    click_at "$MAIN" 165 "$top"
    W=$(wait_window "$title")
    read -r WIDTH HEIGHT < <(window_size "$W")
    click_at "$W" 71 $((HEIGHT - 20))
    wait_gone "$W" "$title"
    wait_file "$PROJECT_DIR/$document" "$title"
    main_answers
    step "$title: OK saved $document; the main window answers"
done

# "Data map..." in the context menu of the access window's grid opens the map fitted to its
# window; Ctrl with the mouse wheel over the picture zooms it, as the saved picture's width shows.
# It comes while the tables are empty: the map then shows a hundred bytes, which the window can
# zoom into (a few bytes in use open at the largest zoom already).
svg_width() { sed -n 's/.*<svg [^>]* width="\([0-9.]*\)".*/\1/p' "$1" | cut -d. -f1; }
save_map() {
    local map=$1 file=$2 dialog width height
    read -r width height < <(window_size "$map")
    click_at "$map" 435 $((height - 20))
    dialog=$(wait_window "$SAVE_MAP_TITLE")
    type_text "$dialog" "$file"
    press "$dialog" Return
    wait_gone "$dialog" "$SAVE_MAP_TITLE"
    wait_file "$file" "Save picture..."
}
click_at "$MAIN" 165 262
W=$(wait_window "$ACCESS_TITLE")
xdotool mousemove --window "$W" 400 160 click 3
sleep 0.5
# The read grid's menu ends with "Data map...", the two test reads and the poll; Up from the
# menu's top goes round to its last entry.
xdotool key --clearmodifiers Up Up Up Up Return
MAP=$(wait_window "$MAP_TITLE")
read -r MAP_WIDTH MAP_HEIGHT < <(window_size "$MAP")
save_map "$MAP" "$WORK/fitted.svg"
[ "$(svg_width "$WORK/fitted.svg")" -le "$MAP_WIDTH" ] ||
    fail "$MAP_TITLE: the picture opened wider than its window ($(svg_width "$WORK/fitted.svg") > $MAP_WIDTH)"
xdotool mousemove --window "$MAP" $((MAP_WIDTH / 2)) 150
xdotool keydown ctrl click --repeat 4 --delay 50 4 keyup ctrl
save_map "$MAP" "$WORK/zoomed.svg"
[ "$(svg_width "$WORK/zoomed.svg")" -gt $(($(svg_width "$WORK/fitted.svg") * 3 / 2)) ] ||
    fail "$MAP_TITLE: Ctrl with the wheel did not zoom ($(svg_width "$WORK/fitted.svg") -> $(svg_width "$WORK/zoomed.svg"))"
press "$MAP" Escape
wait_gone "$MAP" "$MAP_TITLE"
press "$W" Escape
wait_gone "$W" "$ACCESS_TITLE"
main_answers
step "$MAP_TITLE opened fitted from the access grid's menu, Ctrl with the wheel zoomed it, Escape closed it"

# The topic table by keyboard alone, twice (the second round finds the rows of the first): a
# block that a spreadsheet put on the clipboard is pasted into the first grid, Delete clears
# its texts and Ctrl+Z brings them back, Ctrl+F finds the second topic and Escape closes the
# find bar; Ctrl+C of the cell found shows where the find went. Ctrl+PageDown and Ctrl+PageUp
# change the page and back, Ctrl+Tab leaves the grid for OK, and Enter presses OK, which saves.
TOPICS_DOCUMENT="$PROJECT_DIR/MQTT_Set_Topic.xml"
clipboard_text() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_holds() { [ "$(clipboard_text)" = "$1" ]; }
clipboard_starts() { [[ "$(clipboard_text)" == "$1"* ]]; }
for round in 1 2; do
    click_at "$MAIN" 165 218
    W=$(wait_window "$TOPICS_TITLE")
    # xclip holds the block until the configurator takes the clipboard over.
    printf 'plant/smoke1\tN\t0\tInt\t2\t0\r\nplant/smoke2\tN\t1\tInt\t2\t2\r\n' |
        xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    CLIP_PID=$!
    within_limit clipboard_starts plant/smoke1 || fail "xclip did not take the clipboard"
    press "$W" ctrl+v
    # The pasted block stays selected: Delete empties its texts, Ctrl+Z puts them back, and
    # Ctrl+C of the block shows each.
    press "$W" Delete
    press "$W" ctrl+c
    within_limit clipboard_starts "$(printf '\tN\t0\tInt\t\t\n\tN\t1\tInt')" ||
        fail "round $round: the pasted block was not pasted or not cleared (the clipboard holds \"$(clipboard_text)\")"
    press "$W" ctrl+z
    press "$W" ctrl+c
    within_limit clipboard_starts "$(printf 'plant/smoke1\tN\t0\tInt\t2\t0\nplant/smoke2')" ||
        fail "round $round: Ctrl+Z did not bring the block back (the clipboard holds \"$(clipboard_text)\")"
    press "$W" ctrl+f
    type_text "$W" smoke2
    press "$W" Return
    press "$W" Escape
    press "$W" ctrl+c
    within_limit clipboard_holds plant/smoke2 ||
        fail "round $round: find did not reach the second topic (the clipboard holds \"$(clipboard_text)\")"
    stop_process "$CLIP_PID"
    CLIP_PID=
    press "$W" ctrl+Next
    press "$W" ctrl+Prior
    press "$W" ctrl+Tab
    press "$W" Return
    wait_gone "$W" "$TOPICS_TITLE"
    grep -q 'Topic="plant/smoke1" Retained="N" QoS="0" DataType="Int" Dimension="2" Position="0"' "$TOPICS_DOCUMENT" &&
        grep -q 'Topic="plant/smoke2" Retained="N" QoS="1" DataType="Int" Dimension="2" Position="2"' "$TOPICS_DOCUMENT" ||
        fail "round $round: OK did not save the pasted rules as they were before Delete"
    main_answers
    step "$TOPICS_TITLE by keyboard: block paste, Delete, undo, find, pages, Ctrl+Tab to OK and Enter saved (round $round)"
done


# Fill Series in the access window, twice (the dialog is made once and kept): with one read rule in
# place, Shift+End and Shift+Down select five rows whole and Ctrl+Shift+D opens Fill Series, which
# shows every column's line at once. The wheel turned over its lists changes no step, since none
# has the focus; Enter takes the proposal (Address by NPoint, the Poll Time copied) and OK saves.
# The access document is put back afterwards, so the compile below is the same as before.
ACCESS_DOCUMENT="$PROJECT_DIR/ModbusTCPM_SetAccess.xml"
cp "$ACCESS_DOCUMENT" "$WORK/access.xml"
cat >"$ACCESS_DOCUMENT" <<'EOF'
<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read><row Enable="Y" IP_Address="127.0.0.1" Port="502" Slave_ID="1" Type="Holding Register" Address="100" NPoint="10" PollTime="1000" MaxError="0" Position="0" Bit="0" Index_Topic="0" Mnemonic="pump 1"/></Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>
EOF
for round in 1 2; do
    click_at "$MAIN" 165 262
    W=$(wait_window "$ACCESS_TITLE")
    press "$W" shift+End
    for _ in 1 2 3 4; do
        press "$W" shift+Down
    done
    press "$W" ctrl+shift+d
    F=$(wait_window "Fill Series")
    read -r FW FH < <(window_size "$F")
    [ "$FH" -ge 420 ] || fail "round $round: Fill Series is $FW x $FH, too small for its 13 lines"
    for y in $(seq 60 20 $((FH - 50))); do
        xdotool mousemove --window "$F" $((FW / 2)) "$y" click --repeat 2 --delay 20 5
    done
    press "$F" Return
    wait_gone "$F" "Fill Series"
    read -r WIDTH HEIGHT < <(window_size "$W")
    click_at "$W" 71 $((HEIGHT - 20))
    wait_gone "$W" "$ACCESS_TITLE"
    for n in 1 2 3 4 5; do
        grep -q "Enable=\"Y\" IP_Address=\"127.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"$((90 + 10 * n))\" NPoint=\"10\" PollTime=\"1000\"" "$ACCESS_DOCUMENT" ||
            fail "round $round: rule $n is not as Fill Series proposes it: $(grep -o '<row[^>]*>' "$ACCESS_DOCUMENT" | sed -n "${n}p")"
    done
    main_answers
    step "$ACCESS_TITLE: Fill Series showed every column, the wheel over its lists changed no step, Enter and OK saved five rules (round $round)"
done
cp "$WORK/access.xml" "$ACCESS_DOCUMENT"

# Without the firmware in MASTER, "Execute Update Firmware" with "Firmware + Configuration" names
# the missing file and offers the configuration alone; Enter takes the question's default, No, and
# the updater does not start. The rounds below then hand over the firmware put in its place.
[ -d "$FOLDER/MASTER" ] || fail "the configurator did not make its MASTER folder"
click_at "$MAIN" 165 306
W=$(wait_window "$UPDATE_TITLE")
type_text "$W" 127.0.0.1
read -r WIDTH HEIGHT < <(window_size "$W")
click_at "$W" $((WIDTH - 108)) $((HEIGHT - 20))
BOX=$(wait_window "$BOX_TITLE")
press "$BOX" Return
wait_gone "$BOX" "the question about the missing firmware"
sleep 0.5
[ ! -e "$UPDATER_LOG" ] || fail "the updater started without its firmware"
is_viewable "$W" || fail "the update window closed after the question about the firmware"
press "$W" Escape
wait_gone "$W" "$UPDATE_TITLE"
main_answers
printf 'stand-in firmware\n' >"$FOLDER/MASTER/Sim40551.sim"
step "Execute Update Firmware without the firmware file: named, Enter answered No, no updater started"

# "Update Device UDP" checks and compiles the project, and its window hands the banks to the
# updater; the window is then closed another way each time.
round=0
for way in "${CLOSE_WAYS[@]}"; do
    round=$((round + 1))
    click_at "$MAIN" 165 306
    W=$(wait_window "$UPDATE_TITLE")
    [ -f "$PROJECT_DIR/bin/bank1.bin" ] && [ -f "$PROJECT_DIR/bin/bank2.bin" ] ||
        fail "Update Device UDP opened its window without bank files"
    # The device is this machine: the address stored in the settings, typed in once more (the
    # first part has the focus; a dot moves on to the next).
    type_text "$W" 127.0.0.1
    read -r WIDTH HEIGHT < <(window_size "$W")
    click_at "$W" $((WIDTH - 108)) $((HEIGHT - 20))
    updater_ended() { [ "$(grep -c ended "$UPDATER_LOG" 2>/dev/null)" = "$round" ]; }
    if ! within_limit updater_ended; then
        box=$(visible_window "$BOX_TITLE")
        [ -z "$box" ] || press "$box" Return
        fail "round $round: the updater did not run (a message box was shown: ${box:-no})"
    fi
    # After the updater the watch of the gateway is offered; Enter takes the question's default,
    # No, and opens no connection.
    OFFER=$(wait_window "$BOX_TITLE")
    press "$OFFER" Return
    wait_gone "$OFFER" "the offer to watch the broker"
    has_window "Watch the broker" && fail "round $round: Enter on the offer opened the watch"
    # The configurator waits for the updater to end before it takes input again.
    sleep 0.3
    is_viewable "$W" || fail "round $round: the update window closed by itself"
    # "Acceptance report..." saves the report as a PDF: the file dialog takes the path, the report
    # is made while a window shows its progress, and the update window takes the keys again.
    click_at "$W" 177 $((HEIGHT - 20))
    dialog=$(wait_window "$REPORT_TITLE")
    type_text "$dialog" "$WORK/acceptance$round.pdf"
    press "$dialog" Return
    wait_gone "$dialog" "$REPORT_TITLE"
    wait_file "$WORK/acceptance$round.pdf" "Acceptance report..."
    making_gone() { ! has_window "$MAKING_TITLE"; }
    within_limit making_gone || fail "round $round: the window of the report's making stayed"
    [ "$(head -c 5 "$WORK/acceptance$round.pdf")" = "%PDF-" ] || fail "round $round: the report is no PDF"
    report_opened() { grep -q "acceptance$round.pdf" "$OPENED_LOG" 2>/dev/null; }
    within_limit report_opened || fail "round $round: the saved report was not opened"
    case "$way" in
    Escape)
        press "$W" Escape
        ;;
    Cancel)
        click_at "$W" 63 $((HEIGHT - 20))
        ;;
    "close box")
        click_close_box "$W"
        ;;
    esac
    wait_gone "$W" "$UPDATE_TITLE"
    main_answers
    step "Update Device UDP -> Execute Update Firmware ran the updater, Enter declined the offered watch, Acceptance report... saved the PDF, $way closed the window; the main window answers (round $round)"
done
[ "$(grep -c 127.0.0.1 "$PROJECT_DIR/Update_Log.csv" 2>/dev/null)" = "${#CLOSE_WAYS[@]}" ] ||
    fail "Update_Log.csv does not record each hand-off"

# "New Configuration from Bank Files..." in the New button's context menu makes a project of the
# image that the updater was handed: the file dialog takes the bank file's path as typed, the
# new-project window the name, and a box shows what the image does not keep. Twice, so that
# what the first round leaves behind shows in the second.
for round in 1 2; do
    name="Recovered$round"
    xdotool mousemove --window "$MAIN" 165 130 click 3
    # The menu holds the keyboard while it is open: the bank files are its first entry.
    sleep 0.5
    xdotool key --clearmodifiers Down Return
    W=$(wait_window "$IMAGE_TITLE")
    type_text "$W" "$PROJECT_DIR/bin/bank1.bin"
    press "$W" Return
    wait_gone "$W" "$IMAGE_TITLE"
    W=$(wait_window "$NEW_TITLE")
    type_text "$W" "$name"
    press "$W" Return
    wait_gone "$W" "$NEW_TITLE"
    BOX=$(wait_window "$BOX_TITLE")
    press "$BOX" Return
    wait_gone "$BOX" "message box"
    for document in ParGen.xml MQTT_Set_Topic.xml ModbusTCPM_SetAccess.xml; do
        [ -f "$FOLDER/PROJECTS/$name/$document" ] || fail "$name: $document was not written"
    done
    main_answers
    step "New Configuration from Bank Files made \"$name\" of the image of \"$PROJECT\"; the main window answers (round $round)"
done
PROJECT=$name

# The main window's close button ends the program, which stores its settings.
click_at "$MAIN" 657 33
app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
within_limit app_ended || fail "the configurator did not end after its close button"
wait "$APP_PID" || fail "the configurator ended with status $?"
APP_PID=
grep -q "<projectname>$PROJECT</projectname>" "$FOLDER/Veltrano.xml" ||
    fail "the settings do not name the last project"
step "the close button ended the configurator, which stored its settings"

# The guide's pictures come from the same windows: taken into a temporary folder, each of them
# must still be there to take.
bash "$ROOT/scripts/screenshots.sh" "$WORK/pictures" || fail "a picture of the user's guide could not be taken"
step "the pictures of the user's guide were taken (scripts/screenshots.sh)"

say "passed in $(elapsed) s"
