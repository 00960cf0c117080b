#!/usr/bin/env bash
# Redraws the README's screenshots with the program itself on the headless
# host: the title page, a moment of the demonstration game (a RayGun firing
# into the heap) and the high-score table, all from one run of the attract
# cycle. The calendar second seeds the demonstration game and a fresh score
# file gives the default table, so every run draws the same pictures. Each
# frame is saved as F12 saves it in the window: at 4:3 through the window's
# scaler (tovlak_four_thirds, built beside the program).
#   scripts/make-screenshots.sh [BINARY] [OUT_DIR]   (defaults: build/tovlak, docs)
# tests/readme_screenshots_test.cpp runs this into a temporary directory and
# compares the result with docs/. When the screens change on purpose, run it,
# look at each picture, and commit them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$here/build/tovlak}
out=${2:-$here/docs}
four_thirds=$(dirname "$binary")/tovlak_four_thirds
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Virtual milliseconds from the start of the run. The ray shows for about
# 10 ms, so a change in the game's timing moves it: then take a shot every
# millisecond or two around game_ms (many --shot options in one run), pick a
# moment that shows the RayGun firing, and set game_ms to it. The demonstration
# game is seeded by the calendar second it starts in (calendar + about 194).
calendar=1999
title_page_ms=3000      # the title page, shown for the first 10 seconds
high_scores_ms=188000   # the high-score table, after the action pages
game_ms=234665          # the demonstration game: a RayGun firing along the second row

"$binary" --headless --adapter vga --speed instant --calendar $calendar \
  --scores "$work/TOVLAK.SCR" --until $((game_ms + 1)) \
  --shot "$title_page_ms:$work/title-page.png" \
  --shot "$high_scores_ms:$work/high-scores.png" \
  --shot "$game_ms:$work/game.png" >/dev/null
for name in title-page high-scores game; do
  "$four_thirds" "$work/$name.png" "$out/$name.png"
done
