#!/bin/sh
# Playback in the preview pane, as a user plays a show: a project of about 20 s at 1920x1080 and
# 30 frames a second, made of 6000x4000 JPEG photographs with transitions and a sound, played in
# the real pane (Qt's offscreen platform, SDL's dummy sound output) from start to end; then a
# scrub across it. Prints frames shown a second and dropped, the largest gap between a shown
# frame and the sound's clock, and how long a cursor move takes to reach the screen.
# Goals on the 2-core machine: at least 29.5 frames a second, a gap under 20 ms, a still frame
# within 50 ms of a cursor move.
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
DATA="${BENCH_DATA:-bench-data}/preview"
mkdir -p "$DATA"
i=1
for source in "testsrc2=size=6000x4000" "mandelbrot=size=6000x4000:start_scale=2.5:maxiter=80" \
              "gradients=size=6000x4000:n=6:seed=3" "cellauto=size=6000x4000:rule=30"; do
  out="$DATA/p$i.jpg"
  [ -f "$out" ] || ffmpeg -loglevel error -y -f lavfi -i "$source" -frames:v 1 "$out"
  i=$((i + 1))
done
[ -f "$DATA/sound.wav" ] || ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=25" \
  -ac 2 "$DATA/sound.wav"
"$BUILD/pictomove" new -o "$DATA/show.mzp" --link --length 6 --overlap 1 --size 1920x1080 \
  --audio "$DATA/sound.wav" "$DATA"/p1.jpg "$DATA"/p2.jpg "$DATA"/p3.jpg "$DATA"/p4.jpg >/dev/null
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$BUILD/bench/preview_playback" \
  "$DATA/show.mzp" 1920 1080 20
