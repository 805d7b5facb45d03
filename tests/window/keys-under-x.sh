#!/usr/bin/env bash
# Drives the real program on a real X server (Xvfb) with a window manager (openbox), with key
# presses sent through the X server (xdotool), the way a person's keyboard reaches the window:
#   Ctrl+S replaces the worksheet in place (a new file takes its name), the title unchanged;
#   Ctrl+Shift+S, a new name and Enter write a new file beside it, and the title names that file;
#   Ctrl+S then writes the new file and leaves the original as it was;
#   Alt+Down moves the first song down and the title marks the change, Ctrl+Z takes it back and the
#   mark goes, Ctrl+Shift+Z makes it again, and Ctrl+S writes the moved setlist;
#   Ctrl+E and the real panel export a package; during a second export Escape cancels it, and the
#   half-written package goes.
# Usage: keys-under-x.sh <velmora> <velmora-showgen>; exits 77 (skipped) without Xvfb, openbox or
# xdotool.
set -euo pipefail
velmora=$1
showgen=$2
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb=""
wm=""
app=""
# Every step on its own: a process ended by the signal makes its wait fail, and under set -e that
# would end the clean-up there and leave the X server running (and ctest waiting for its output).
stop() { [[ -n $1 ]] && { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }
cleanup() {
  stop "$app"
  stop "$wm"
  stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5
kill -0 "$wm" 2>/dev/null || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 1; }

# Long enough stems that an export reports progress a few dozen times.
"$showgen" "$work/show" --songs 3 --stems 1 --seconds 8 --channels 2 >/dev/null
worksheet="$work/show/show.json"
original=$(cat "$worksheet")

# Every progress check of the window's work waits a little, so an export lasts a few seconds.
export HOME="$work" XDG_CONFIG_HOME="$work/config" ORAVI_SHOW_LANG=en QT_QPA_PLATFORM=xcb VELMORA_SLOW_WORK_MS=100
"$velmora" --open-show "$worksheet" >"$work/velmora.log" 2>&1 &
app=$!

# Waits until the window's title is $1 (up to 20 s).
title_is() {
  for _ in $(seq 200); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  fail "title is \"$(xdotool getwindowname "$window")\", not \"$1\""
}
# Waits for a visible window other than the main one whose name matches $1 (up to 20 s) and prints
# it. The main window matches too, so waiting for any match would return before the panel is mapped.
panel_named() {
  local found
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -v "^$window$" | head -n1 || true)
    [[ -n $found ]] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
window=$(xdotool search --sync --onlyvisible --name "ORAVI Velmora" | head -n1)
title_is "ORAVI Velmora — show.json"
xdotool windowactivate --sync "$window"

# Save in place: the worksheet's name now holds a new file with the same show.
before=$(stat -c %i "$worksheet")
xdotool key --clearmodifiers ctrl+s
for _ in $(seq 100); do [[ $(stat -c %i "$worksheet") != "$before" ]] && break; sleep 0.1; done
[[ $(stat -c %i "$worksheet") != "$before" ]] || fail "Ctrl+S did not replace show.json"
python3 -c 'import json,sys; a,b=(json.load(open(p)) for p in sys.argv[1:]); sys.exit(a["setlist"]!=b["setlist"])' \
  "$worksheet" <(echo "$original") || fail "Ctrl+S changed the setlist"
ls -A "$work/show" | grep -q '^\.' && fail "a hidden file was left beside the worksheet: $(ls -A "$work/show")"

# Save As through the real save panel, typed and confirmed with Enter.
xdotool key --clearmodifiers ctrl+shift+s
panel=$(panel_named "Save|儲存|ORAVI") || fail "no save panel"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Night 2.json"
xdotool key --clearmodifiers Return
for _ in $(seq 100); do [[ -f "$work/show/Night 2.json" ]] && break; sleep 0.1; done
[[ -f "$work/show/Night 2.json" ]] || fail "Save As wrote no \"Night 2.json\""
title_is "ORAVI Velmora — Night 2.json"

# Save now writes the new file; the original stays as it was.
xdotool windowactivate --sync "$window"
kept=$(stat -c %i "$worksheet")
before=$(stat -c %i "$work/show/Night 2.json")
xdotool key --clearmodifiers ctrl+s
for _ in $(seq 100); do [[ $(stat -c %i "$work/show/Night 2.json") != "$before" ]] && break; sleep 0.1; done
[[ $(stat -c %i "$work/show/Night 2.json") != "$before" ]] || fail "Ctrl+S did not replace Night 2.json"
[[ $(stat -c %i "$worksheet") == "$kept" ]] || fail "Ctrl+S after Save As touched show.json"

# Undo and redo from the keyboard, then Save writes what the window shows.
setlist_of() {
  python3 -c 'import json,sys; print(" ".join(e["id"] for e in json.load(open(sys.argv[1]))["setlist"]))' "$1"
}
read -r -a order <<<"$(setlist_of "$work/show/Night 2.json")"
xdotool key --clearmodifiers alt+Down
title_is "ORAVI Velmora — Night 2.json*"
xdotool key --clearmodifiers ctrl+z
title_is "ORAVI Velmora — Night 2.json"
xdotool key --clearmodifiers ctrl+shift+z
title_is "ORAVI Velmora — Night 2.json*"
before=$(stat -c %i "$work/show/Night 2.json")
xdotool key --clearmodifiers ctrl+s
title_is "ORAVI Velmora — Night 2.json"
[[ $(stat -c %i "$work/show/Night 2.json") != "$before" ]] || fail "Ctrl+S after the redo wrote nothing"
expected="${order[1]} ${order[0]} ${order[*]:2}"
[[ $(setlist_of "$work/show/Night 2.json") == "${expected% }" ]] ||
  fail "saved setlist is \"$(setlist_of "$work/show/Night 2.json")\", not \"${expected% }\""

# Exports through the real panel; a package's staging folder is hidden beside it.
export_named() {
  xdotool key --clearmodifiers ctrl+e
  panel=$(panel_named "Save|儲存|ORAVI|Package") || fail "no export panel"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key --clearmodifiers Return
}
staging() { compgen -G "$work/.showpack-*" >/dev/null; }
export_named "Pack 1"
for _ in $(seq 300); do [[ -d "$work/Pack 1" ]] && ! staging && break; sleep 0.1; done
[[ -d "$work/Pack 1" ]] || fail "the first export wrote no package"

# The second export runs after a finished one; Escape cancels it and nothing of it stays.
xdotool windowactivate --sync "$window"
export_named "Pack 2"
for _ in $(seq 100); do staging && break; sleep 0.05; done
staging || fail "the second export did not start"
xdotool key --clearmodifiers Escape
for _ in $(seq 100); do staging || break; sleep 0.1; done
staging && fail "the cancelled export left its staging folder: $(ls -A "$work")"
[[ -e "$work/Pack 2" ]] && fail "the cancelled export left a package"
kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "1 passed, 0 failed"
