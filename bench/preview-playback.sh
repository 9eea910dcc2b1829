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
. bench/preview-data.sh
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$BUILD/bench/preview_playback" \
  "$DATA/show.mzp" 1920 1080 20
