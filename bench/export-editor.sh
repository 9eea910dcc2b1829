#!/bin/sh
# The same project of about 60 s (12 photographs of 6000 x 4000, 6 s a scene) exported to a
# 720p, 30 frames a second MP4 from the editor (as Render Video runs it: the exporter on a
# worker thread, the progress window on the interface thread, Qt's offscreen platform) and from
# `pictomove render`, taking turns RUNS times (default 2), the faster of each kept. Prints both
# times, their ratio, and how often a second the editor's progress bar moved. Goals: the editor
# within 5 % of the command line, and at least 4 progress updates a second.
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
DATA="${BENCH_DATA:-bench-data}"
. bench/timing.sh
. bench/photographs.sh
make_photographs 12
mkdir -p "$DATA/export"
"$BUILD/pictomove" new -o "$DATA/export/show.mzp" --link --length 6 --overlap 1 \
  --size 1920x1080 $(ls "$DATA"/pictures/*.jpg | head -12) >/dev/null
editor="" cli="" updates=""
i=0
while [ "$i" -lt "$RUNS" ]; do
  set -- $(QT_QPA_PLATFORM=offscreen "$BUILD/bench/editor_export" "$DATA/export/show.mzp" \
    "$BUILD/plugins/ffmpeg.mzx" "$DATA/export/editor.mp4" 1280 720 30)
  editor=$(awk -v a="$editor" -v b="$1" 'BEGIN { print (a == "" || b < a) ? b : a }')
  updates=$2
  start=$(now)
  "$BUILD/pictomove" render "$DATA/export/show.mzp" -o "$DATA/export/cli.mp4" --size 1280x720 \
    --fps 30 >/dev/null 2>&1
  took=$(awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.2f", e - s }')
  cli=$(awk -v a="$cli" -v b="$took" 'BEGIN { print (a == "" || b < a) ? b : a }')
  i=$((i + 1))
done
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$DATA/export/editor.mp4")
awk -v e="$editor" -v c="$cli" -v u="$updates" -v f="$frames" 'BEGIN {
  printf "export-editor: %d frames; editor %.2f s, command line %.2f s: editor/command line %.3f; progress %.1f updates a second\n", f, e, c, e / c, u
}'
