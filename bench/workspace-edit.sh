#!/bin/sh
# The workspace as a user edits a scene of a 6000x4000 photograph in a 1080p show: the workspace
# at 1600x900 beside the Preview pane (Qt's offscreen platform). Prints how long the picture in
# the window takes to build after a zoom and a paint takes, at fit to window and at 100 %, and
# how long one step of a rotating drag takes from the mouse event until the preview shows the
# new frame. Goals on the 2-core machine: a paint under 8 ms, a drag step under 33 ms.
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
DATA="${BENCH_DATA:-bench-data}/preview"
. bench/preview-data.sh
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$BUILD/bench/workspace_edit" "$DATA/show.mzp" \
  1600 900
