#!/usr/bin/env bash
# The Windows command-line program under Wine where its output cannot go: its messages
# into a full disk (a small tmpfs, also as a Wine drive for the result) and into a pipe
# whose reader has gone. Each must say why by the meaning of the system's code, never a
# C library number read as a Windows code ("I/O error 28.", "I/O error 22.").
# Usage: wine_console_test.sh RUNNER... -- PROGRAM.exe DATA_DIR. Exit 77 (skipped) where
# no tmpfs can be mounted (not root, or no CAP_SYS_ADMIN).
set -euo pipefail

runner=()
while [ "$1" != -- ]; do runner+=("$1"); shift; done
shift
program=$1 data=$2
prefix=
for ((i = 0; i + 1 < ${#runner[@]}; i++)); do
  if [ "${runner[$i]}" = --prefix ]; then prefix=${runner[$((i + 1))]}; fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-console-XXXXXX")
full=$work/full
drive=
cleanup() {
  if [ -n "$drive" ]; then rm -f "$drive"; fi
  if mountpoint -q "$full"; then umount "$full"; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$full"
if ! mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
  echo "skipped: no tmpfs can be mounted here (not root, or no CAP_SYS_ADMIN), so no full disk"
  exit 77
fi
cp "$data/dost65.bin" "$data/punkty_1965.txt" "$work/"
cp "$data/punkty_1965.txt" "$full/"
dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null || true
cd "$work"

failed=0
# expect WHAT STATUS WANTED_STATUS ERR_FILE WANTED_LINE
expect() {
  if [ "$2" != "$3" ] || ! grep -qxF -- "$5" "$4"; then
    echo "FAILED: $1: status $2 (wanted $3), standard error:"
    cat "$4"
    echo "(wanted the line: $5)"
    failed=1
  else
    echo "ok: $1: $5"
  fi
}

status=0
"${runner[@]}" "$program" 1965-2000 punkty_1965.txt >"$full/komunikaty.txt" 2>err.txt || status=$?
expect "messages into a full disk" "$status" 2 err.txt "transformacja-cli: messages not written: Disk full."

# A pipe without a reader: opened both ways, then the reading end closed.
mkfifo rura
exec 3<>rura 4>rura 3<&-
status=0
"${runner[@]}" "$program" 1965-2000 punkty_1965.txt >&4 2>err.txt || status=$?
exec 4>&-
expect "messages into a closed pipe" "$status" 2 err.txt "transformacja-cli: messages not written: I/O error 109."

# The full tmpfs as Wine's drive T:, the list on it: the result does not fit.
if [ -n "$prefix" ] && [ -d "$prefix/dosdevices" ] && ! [ -e "$prefix/dosdevices/t:" ]; then
  drive=$prefix/dosdevices/t:
  ln -s "$full" "$drive"
  status=0
  "${runner[@]}" "$program" 1965-2000 'T:\punkty_1965.txt' >out.txt 2>err.txt || status=$?
  expect "the result on a full Wine drive" "$status" 2 err.txt "Disk full."
else
  echo "not tried: the result on a full Wine drive (no Wine prefix named, or its drive T: taken)"
fi
exit "$failed"
