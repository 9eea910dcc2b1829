#!/bin/sh
# The template library on a folder of COUNT motion templates (default 1000, copies of the
# shipped ones under names of their own), on Qt's offscreen platform: the time to list the
# folder, the time until every template's picture is in, and the longest gap between two
# processed events. Goals: listed in under 200 ms, no gap over 50 ms.
set -eu
cd "$(dirname "$0")/.."
COUNT="${COUNT:-1000}"
BUILD="${BUILD_DIR:-build}"
DATA="${BENCH_DATA:-bench-data}"
folder="$DATA/library"
rm -rf "$folder" && mkdir -p "$folder"
set -- "$BUILD"/share/pictomove/Templates/*/*.mzt
[ -f "$1" ] || { echo "library-large: build the shipped templates first" >&2; exit 1; }
i=0
while [ "$i" -lt "$COUNT" ]; do
  for template in "$@"; do
    [ "$i" -lt "$COUNT" ] || break
    cp "$template" "$folder/$(printf %04d "$i") $(basename "$template")"
    i=$((i + 1))
  done
done
QT_QPA_PLATFORM=offscreen "$BUILD/bench/library_large" "$folder"
