# Sourced by the end-to-end editor tests: a folder of the test's own ($WORK, removed at exit)
# with a two-scene project, trip.mzp, made by the real pictomove ($PICTOMOVE).
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=640x480" -frames:v 1 "$WORK/a.png"
"$PICTOMOVE" new -o "$WORK/trip.mzp" "$WORK/a.png" "$WORK/a.png" >/dev/null 2>&1
# The editor keeps its layouts and copies in the user's folders: a home of the test's own.
mkdir -p "$WORK/home"
