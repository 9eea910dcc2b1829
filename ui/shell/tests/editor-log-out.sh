#!/bin/sh
# End to end: a log-out never waits on a question. The real pictomove opens a project under a
# virtual X server, the project gets an unsaved change (a marker, the keypad's *), and a
# termination request ends the program within a few seconds, leaving the autosave copy of the
# change; the next start offers it back.
# usage: editor-log-out.sh PICTOMOVE
set -eu
PICTOMOVE="$1"
. "$(dirname "$0")/editor-test-setup.sh"

cat > "$WORK/session.sh" <<'INNER'
#!/bin/sh
set -u
WORK="$3"
# Waits up to thirty seconds (a busy machine starts slowly) for a window whose name is $1; its id
# on standard output.
window() {
  tries=0
  while [ $tries -lt 300 ]; do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    tries=$((tries + 1))
    sleep 0.1
  done
  return 1
}
# Waits up to ten seconds for the windows named $1 to be gone.
gone() {
  tries=0
  while [ $tries -lt 100 ]; do
    [ -z "$(xdotool search --name "$1" 2>/dev/null)" ] && return 0
    tries=$((tries + 1))
    sleep 0.1
  done
  return 1
}
"$1" "$2" >"$WORK/editor.log" 2>&1 &
pid=$!
main=$(window '^trip.mzp - Pictomove$') || { echo "editor-log-out: no main window"; cat "$WORK/editor.log"; exit 1; }
# The welcome guide of a first start waits to be read.
guide=$(window '^Pictomove - Guide$') || { echo "editor-log-out: no welcome guide"; kill $pid; exit 1; }
# The guide is modal: a key before it has gone reaches nothing. A busy machine may lose the
# first Escape.
closed=no
for attempt in 1 2 3; do
  xdotool windowfocus --sync "$guide" key Escape 2>/dev/null
  if gone '^Pictomove - Guide$'; then closed=yes; break; fi
done
[ $closed = yes ] || { echo "editor-log-out: the guide stays"; kill $pid; exit 1; }
xdotool windowfocus --sync "$main" key KP_Multiply
window '^trip.mzp\* - Pictomove$' >/dev/null || { echo "editor-log-out: the marker left no unsaved change"; kill $pid; exit 1; }
start=$(date +%s)
kill -TERM $pid
code=0
wait $pid || code=$?
took=$(( $(date +%s) - start ))
if [ $code -ne 0 ] || [ $took -gt 5 ]; then
  echo "editor-log-out: exit code $code after $took s"; cat "$WORK/editor.log"; exit 1
fi
copies=$(ls "$XDG_DATA_HOME"/Korvane/Pictomove/autosave/*.mzp 2>/dev/null | wc -l)
if [ "$copies" -ne 1 ]; then
  echo "editor-log-out: $copies autosave copies after the log-out"; ls -la "$XDG_DATA_HOME"/Korvane/Pictomove/autosave; exit 1
fi
echo "editor-log-out: ended in $took s with the copy kept"
# The next start offers the copy back before anything else.
"$1" >"$WORK/again.log" 2>&1 &
pid=$!
offer=$(window '^Pictomove - Question$') || { echo "editor-log-out: no offer at the next start"; cat "$WORK/again.log"; kill $pid; exit 1; }
echo "editor-log-out: the next start offers the copy back"
kill -TERM $pid
wait $pid || true
INNER
chmod +x "$WORK/session.sh"
HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$WORK/session.sh" "$PICTOMOVE" "$WORK/trip.mzp" "$WORK"
