#!/usr/bin/env bash
# Real length of 50 ms pace ticks in the window host, beside a plain sleep.
# Usage: bench/pace_ticks.sh [BUILD_DIR] [TICKS]   (runs under its own Xvfb)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
ticks=${2:-400}
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
g++ -std=c++20 -O2 -I"$here" $(pkg-config --cflags sdl2) -o "$out/pace_ticks" "$here/bench/pace_ticks.cpp" \
    "$build"/libtovlak_host_sdl.a "$build"/libtovlak_program.a "$build"/libtovlak_rules.a "$build"/libtovlak_platform.a "$build"/libtovlak_host_headless.a "$build"/libtovlak_host.a $(pkg-config --libs sdl2) -lpng -lz
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$out/display" ]; do sleep 0.05; done
DISPLAY=:$(cat "$out/display") SDL_AUDIODRIVER=dummy "$out/pace_ticks" "$ticks"
