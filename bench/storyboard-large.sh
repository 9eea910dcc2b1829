#!/bin/sh
# The storyboard on a large show of 24-megapixel photographs (Qt's offscreen platform): a project
# of SCENES linked 6000 x 4000 JPEG pictures (default 100) opened until every thumbnail shows, the
# storyboard scrolled end to end, and INSERT more pictures (default 100) dropped on it. A project
# holds at most 200 scenes, so the two together stop there. Prints each step's time, the longest
# gap between two processed events and the peak memory. Goal: no gap over 50 ms.
# The pictures are made once (DISTINCT drawn ones, default 20, shared with many-pictures.sh) and
# linked under as many names as the show needs: each scene still decodes its own file.
set -eu
cd "$(dirname "$0")/.."
SCENES="${SCENES:-100}"
INSERT="${INSERT:-100}"
DISTINCT="${DISTINCT:-20}"
BUILD="${BUILD_DIR:-build}"
DATA="${BENCH_DATA:-bench-data}"
. bench/photographs.sh
make_photographs "$DISTINCT"

# link FOLDER FIRST COUNT: COUNT names in FOLDER for the pictures, from number FIRST on.
link() {
  rm -rf "$1" && mkdir -p "$1"
  n=0
  while [ "$n" -lt "$3" ]; do
    number=$(($2 + n))
    ln "$DATA/pictures/$(printf %04d $((number % DISTINCT + 1))).jpg" \
      "$1/$(printf %04d "$number").jpg"
    n=$((n + 1))
  done
}
link "$DATA/storyboard/show" 0 "$SCENES"
link "$DATA/storyboard/more" "$SCENES" "$INSERT"
"$BUILD/pictomove" new -o "$DATA/storyboard/show.mzp" --link "$DATA/storyboard/show" >/dev/null
# shellcheck disable=SC2046
QT_QPA_PLATFORM=offscreen "$BUILD/bench/storyboard_large" "$DATA/storyboard/show.mzp" \
  $(ls "$DATA"/storyboard/more/*.jpg)
