# scripts/windows/window-driver.sh: sourced by the end-to-end tests of the Windows
# window (scripts/windows/test-windows-window and test-windows-msi), which drive
# transformacja.exe under Wine on a virtual X display as a user does. The caller defines
# fail MESSAGE (which ends the test) and kills $xvfb_pid and $clip_pid when it ends.

xvfb_pid= clip_pid=

# stop_process PID: ends a process the test started, by force when it has not ended ten
# seconds after being asked to.
stop_process() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts Xvfb on a display of its own and exports DISPLAY; Xvfb writes the display's
# number into the file DIR/display once it listens.
start_virtual_display() {
  local dir=$1
  exec 5>"$dir/display"
  # -noreset: a server resets itself each time its last client leaves, and xdotool's
  # polls come and go while the program under test connects.
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
  export DISPLAY=:$(cat "$dir/display")
  # A client must be able to connect before a program is started on it: once in a CI
  # run the window, started at once, found no display at the number given.
  local _
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "Xvfb on $DISPLAY takes no client ($(kill -0 "$xvfb_pid" 2>/dev/null && echo running || echo ended)): $(cat "$dir/xvfb.log")"
}

# drag_from_source_to X Y LOG: presses the mouse in drag_source's window (the top left
# of the screen), moves it in steps to X, Y as a hand does, and lets go once the target
# has answered the drag (LOG: drag_source's standard error, "action copy"), nudging the
# pointer meanwhile; at most half a minute, since a loaded machine is slow to answer.
drag_from_source_to() {
  local x=$1 y=$2 log=$3 step nudge
  xdotool mousemove 60 60 mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.2
    xdotool mousemove $((60 + (x - 60) * step / 8)) $((60 + (y - 60) * step / 8))
  done
  for nudge in $(seq 150); do
    grep -q '^action \(copy\|link\)$' "$log" && break
    sleep 0.2
    xdotool mousemove $((x + nudge % 2)) "$y"
  done
  xdotool mouseup 1
}

# The id of a shown window whose name matches the pattern and which is none of those
# given after it; waits up to a minute (Wine's first start in a new prefix is slow).
wait_for_window() {
  local pattern=$1 id known seen
  shift
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
      known=no
      for seen in "$@"; do [ "$id" = "$seen" ] && known=yes; done
      if [ "$known" = no ]; then
        sleep 0.5  # let it take the focus and paint
        echo "$id"
        return
      fi
    done
    sleep 0.1
  done
  fail "no window named '$pattern' appeared"
}

# The system's open dialog of the program whose main window is $1: a new window of the
# program's without a name (the program gives the dialog no caption, and Wine's dialog
# then has none).
wait_for_open_dialog() {
  local id
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --classname '^transformacja\.exe$' 2>/dev/null); do
      if [ "$id" != "$1" ] && [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ]; then
        sleep 0.5
        echo "$id"
        return
      fi
    done
    sleep 0.1
  done
  fail "the system's open dialog did not appear"
}

is_shown() { xdotool search --onlyvisible --classname . 2>/dev/null | grep -qx "$1"; }

# Waits until the window $1 is no longer shown; $2 names it in the failure.
wait_until_gone() {
  for _ in $(seq 100); do is_shown "$1" || return 0; sleep 0.1; done
  fail "$2 did not close"
}

# A box is closed with Enter. Enter is pressed again only when the box is still shown
# five seconds later (the first came before the box had the focus), never once it is
# gone: the window's focused button would take it and start another run.
close_box() {
  for _ in $(seq 5); do
    xdotool key Return
    for _ in $(seq 50); do is_shown "$1" || return 0; sleep 0.1; done
  done
  fail "the box $2 did not close on Enter"
}

# Pastes text into the file-name box of the open (or save) dialog $1, which has the
# focus, in place of what it holds, and presses Enter. The text goes in through the
# clipboard: typed keys carry no Polish letters into Wine. What the box holds is
# selected with End and Shift+Home, as Wine's box takes no Ctrl+A.
paste_into_open_dialog() {
  printf '%s' "$2" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  clip_pid=$!
  sleep 0.3
  xdotool key End shift+Home ctrl+v
  sleep 0.3
  xdotool key Return
  wait_until_gone "$1" "the open dialog"
  kill "$clip_pid" 2>/dev/null || true
  wait "$clip_pid" 2>/dev/null || true
  clip_pid=
}
