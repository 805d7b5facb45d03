#!/usr/bin/env bash
# Takes the window tests' screenshots again on a real X server (Xvfb) with a real window manager
# (openbox), so the pictures show the frame, the title bar with its changed marker, and the
# questions as separate windows. They go to window-screenshots/x11 in the build folder.
# Usage: screenshots-under-x.sh <velmora_window_tests>; exits 77 (skipped) without Xvfb or openbox.
set -euo pipefail
tests=$1
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing: skipped"; exit 77; }

work=$(mktemp -d)
xvfb=""
wm=""
# Every step on its own: a process ended by the signal makes its wait fail, and under set -e that
# would end the clean-up there and leave the X server running (and ctest waiting for its output).
stop() { [[ -n $1 ]] && { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }
cleanup() {
  stop "$wm"
  stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5  # openbox takes over the screen; windows mapped before that would have no frame
kill -0 "$wm" 2>/dev/null || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 1; }

export QT_QPA_PLATFORM=xcb
"$tests" --gtest_brief=1 --gtest_filter='*TrustView*:*EmptyState*:*LoadedDemo*:*FooterError*:*WindowWork*:*WindowDetails*:*EditSheet*:WindowView.TheTitleNames*:WindowView.TheSaveQuestion*:WindowView.ExportAndHandoff*:*WindowLevels.EachStem*:*TimelineView*:*StemsView*'
