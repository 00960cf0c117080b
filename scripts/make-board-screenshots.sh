#!/usr/bin/env bash
# Photographs the board for the README in headless Chromium: the page that
# a board serves, its hint line saying where a posted game stands
# (page-rank.png), and the board's own page (board.png):
#   scripts/make-board-screenshots.sh [SITE_DIR] [BUILD_DIR] [OUT_DIR]
#   (defaults: build-web/site, build, docs/board; make web builds the page,
#   make build the game and tovlak-board)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-$here/build-web/site}
build=${2:-$here/build}
out=${3:-$here/docs/board}
server=${TOVLAK_BOARD_SERVER:-$build/tovlak-board}
for f in "$page/index.html" "$build/tovlak" "$server"; do
  if [ ! -e "$f" ]; then
    echo "make-board-screenshots: $f is missing (make web, make build)" >&2
    exit 2
  fi
done
npm_dir=$here/build-web-tests
"$here/tests/web/npm-ci.sh" "$here/tests/web" "$npm_dir"
mkdir -p "$out"
NODE_PATH=$npm_dir/node_modules node "$here/tests/web/board_screenshot.js" "$page" "$build/tovlak" "$server" "$out"
