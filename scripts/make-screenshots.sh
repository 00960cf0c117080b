#!/usr/bin/env bash
# Redraws the README's screenshots with the program itself on the headless
# host: the title page, a moment of the demonstration game (a RayGun firing
# into the heap) and the high-score table, all from one run of the attract
# cycle. The calendar second seeds the demonstration game and a fresh score
# file gives the default table, so every run draws the same pictures.
#   scripts/make-screenshots.sh [BINARY] [OUT_DIR]   (defaults: build/tovlak, docs)
# tests/readme_screenshots_test.cpp runs this into a temporary directory and
# compares the result with docs/. When the screens change on purpose, run it,
# look at each picture, and commit them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$here/build/tovlak}
out=${2:-$here/docs}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Virtual milliseconds from the start of the run. The ray shows for about
# 10 ms, so a change in the game's timing moves it: then take a shot every
# millisecond or two around game_ms (many --shot options in one run), pick a
# moment that shows the RayGun firing, and set game_ms to it.
title_page_ms=3000      # the title page, shown for the first 10 seconds
high_scores_ms=188000   # the high-score table, after the action pages
game_ms=232985          # the demonstration game: a RayGun firing along the second row

"$binary" --headless --adapter vga --speed instant --calendar 2000 \
  --scores "$work/TOVLAK.SCR" --until $((game_ms + 1)) \
  --shot "$title_page_ms:$out/title-page.png" \
  --shot "$high_scores_ms:$out/high-scores.png" \
  --shot "$game_ms:$out/game.png" >/dev/null
