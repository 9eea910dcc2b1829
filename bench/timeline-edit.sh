#!/bin/sh
# The timeline and the spline editor at 1920 pixels wide on a project of 200 scenes with 10 keys
# on every value (Qt's offscreen platform): one paint of the timeline (the project, then a scene
# with every row open), one of the spline editor, and one key-drag step. Goal on the 2-core
# machine: each under 8 ms, so that a drag follows the mouse at the display's rate.
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/timeline_edit" 1920
