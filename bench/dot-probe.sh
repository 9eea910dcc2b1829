#!/bin/sh
# Smoothness probe: a black 6000 x 4000 picture with one 8 x 8 white dot, panned by 12 picture
# pixels over a 2 s scene (PosX 0.5 to 0.502, linear keys) and rendered at 1920 x 1080, 30 frames
# a second, to raw frames. The dot's brightness-weighted centroid should move by the same amount
# every frame; prints, for each Scale, the mean step, the steps' standard deviation and the largest
# deviation of a step from the mean. Scale 2.0833 maps the picture 1:1 (level 0 alone); the
# others zoom out, where the reduced levels are sampled. Goal: s.d. at most 0.0015 px and largest
# deviation at most 0.005 px at every scale.
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -loglevel error -f lavfi \
  -i "color=black:size=6000x4000,drawbox=x=2996:y=1996:w=8:h=8:color=white:t=fill" \
  -frames:v 1 "$WORK/dot.png"
for scale in ${SCALES:-2.0833 1.5 1.0 0.6}; do
  "$BUILD/bench/make_bench_project" "$WORK/dot.png" "$WORK/dot.mzp" 2 1920 1080 "$scale" \
    "$scale" 0.5 0.502 0.5 0.5
  printf "dot-probe: Scale %-7s %s\n" "$scale" "$("$BUILD/pictomove" render "$WORK/dot.mzp" -o - \
    --format raw --size 1920x1080 --fps 30 2>/dev/null | "$BUILD/bench/centroid_steps" 1920 1080)"
done
