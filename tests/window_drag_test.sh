#!/usr/bin/env bash
# tests/window_drag_test.sh WINDOW CLI DRAG_SOURCE DATA: the Linux window on a virtual X
# display, with a point list dragged onto Button3 from a Qt 6 program (DRAG_SOURCE,
# as a Qt 6 desktop's file manager drags it) for real, through X11's drag protocol: the
# drop is taken as a copy, the path and the closing box follow, and the result is the
# command-line program's. Xvfb and xdotool drive it, as the Windows window's test does.
set -euo pipefail
window_program=$1 cli=$2 drag_source=$3 data=$4
. "$(dirname "$0")/../scripts/windows/window-driver.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/transformacja-drag-XXXXXX")
program_pid= drag_pid=
cleanup() {
  local pid
  for pid in $drag_pid $program_pid $xvfb_pid; do stop_process "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window_drag_test: FAILED: $*" >&2
  local log
  for log in window xvfb drag; do
    if [ -s "$work/$log.log" ]; then echo "--- $log.log:" >&2; tail -n 40 "$work/$log.log" >&2; fi
  done
  # Which X servers run and which sockets they left, should the window find none.
  echo "--- DISPLAY=${DISPLAY:-} (Xvfb $(kill -0 "${xvfb_pid:-0}" 2>/dev/null && echo running || echo ended)); X servers and sockets:" >&2
  pgrep -a Xvfb >&2 || true
  ls -la /tmp/.X11-unix/ >&2 2>/dev/null || true
  exit 1
}

mkdir -p "$work/base" "$work/lists" "$work/reference"
cp "$data/dost65.bin" "$data/dost20.bin" "$work/base/"
dropped="$work/lists/punkty ćma.txt"
cp "$data/punkty_2000.txt" "$dropped"
cp "$data/punkty_2000.txt" "$work/reference/punkty.txt"
(cd "$work/base" && "$cli" 2000-1965 "$work/reference/punkty.txt" >/dev/null)

start_virtual_display "$work"
export QT_QPA_PLATFORM=xcb HOME=$work
(cd "$work/base" && exec "$window_program" >"$work/window.log" 2>&1) &
program_pid=$!
window=$(wait_for_window '^transformacja współrzędnych dla powiatu velmarskiego')
xdotool windowmove --sync "$window" 300 200

"$drag_source" "$dropped" >"$work/drag.out" 2>"$work/drag.log" &
drag_pid=$!
wait_for_window '^drag_source$' "$window" >/dev/null
# Button3 is at 448,194, 209 x 81 in the client area, under the menu bar (about 20
# pixels); the middle of its upper half, in steps, as a hand moves it.
read -r window_x window_y < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
target_x=$((window_x + 552)) target_y=$((window_y + 20 + 220))
drag_from_source_to "$target_x" "$target_y" "$work/drag.log"
for _ in $(seq 100); do kill -0 "$drag_pid" 2>/dev/null || break; sleep 0.1; done
wait "$drag_pid" 2>/dev/null || true
drag_pid=
[ "$(cat "$work/drag.out")" = copy ] || fail "the drop was not taken as a copy: '$(cat "$work/drag.out")' $(cat "$work/drag.log")"

path_box=$(wait_for_window '^Transformacja$' "$window")
close_box "$path_box" "showing the dropped path"
closing_box=$(wait_for_window '^Transformacja$' "$window" "$path_box")
close_box "$closing_box" "saying where the result is"
cmp "$work/reference/wynik_1965.txt" "$work/lists/wynik_1965.txt" ||
  fail "the dropped list's result differs from the command line's"
cmp "$data/punkty_2000.txt" "$dropped" || fail "the dropped list was changed"
echo "window_drag_test: a list dragged from a Qt 6 program onto Button3 was converted"
