#!/usr/bin/env bash
# Redraws data/icons/tovlak-{32,64,128,192,256,512}.png from the program's title page.
# Review the pictures before committing them: a changed icon means the
# title page changed.
#   make-icons.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target tovlak_icons >/dev/null
"$build/tovlak_icons" data/icons
ls -l data/icons/*.png
