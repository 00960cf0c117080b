#!/usr/bin/env bash
# The browser page beside the window, in one run, over the same recorded
# game played at its own pace: for the page (headless Chromium) the bytes
# transferred, the time from navigation to the first frame and the CPU of
# its renderer process, on a desktop's viewport and on a phone's without and
# with the touch controls; for the window (under Xvfb) the time to the window
# mapped and the CPU of the program and of the X server. Then both play a
# short recorded game whole, which takes as long as its drawing does.
# Usage: bench/web_bench.sh [BUILD_DIR] [WEB_BUILD_DIR] [SECONDS] [REPLAY] [WHOLE_REPLAY]
#   (defaults: build, build-web, 30, the longest reference game, a demo game
#   of the same folder; the page is WEB_BUILD_DIR/site)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
web=${2:-$here/build-web}
seconds=${3:-30}
replay=${4:-$here/tests/replays/reference/smart_77_000.replay}
whole=${5:-$(dirname "$replay")/demo_902.replay}
. "$here/bench/window_setup.sh"

"$here/tests/web/npm-ci.sh" "$here/tests/web" "$here/build-web-tests" >/dev/null
NODE_PATH=$here/build-web-tests/node_modules node "$here/bench/web_bench.js" "$web/site" "$replay" "$seconds" "$(basename "$whole")" |
    tee "$work/page"

start_xvfb
read -r map_ms game < <(timeout 30 "$work/map_time" "$build/tovlak" --replay "$replay")
# The program's CPU to the nanosecond, all its threads (clock ticks of
# 10 ms are too coarse for a program this idle).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { print ns }'; }
g0=$(cpu_ns "$game"); x0=$(cpu_ticks "$xvfb"); t0=$(date +%s.%N)
sleep "$seconds"
g1=$(cpu_ns "$game"); x1=$(cpu_ticks "$xvfb"); t1=$(date +%s.%N)
awk -v m="$map_ms" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { s = t1 - t0; printf "window mapped %.1f ms after start; CPU over %.1f s of the replay: program %.2f %%, X server %.1f %%\n", m, s, 100 * g / 1e9 / s, 100 * x / hz / s }'
# The page's renderer beside the window's program, viewport by viewport.
awk -v g=$((g1 - g0)) -v t0="$t0" -v t1="$t1" '
    BEGIN { window = 100 * g / 1e9 / (t1 - t0) }
    /^page CPU / { what = $0; sub(/^page CPU /, "", what); sub(/ over .*/, "", what)
                   r = $0; sub(/.*renderer /, "", r); sub(/ %.*/, "", r)
                   printf "page renderer / window program %s: %.2f\n", what, (window > 0 ? r / window : 0) }' "$work/page"
kill -KILL "$game" 2>/dev/null || true

# The whole short game, from the window's mapping to the game's end, when
# its title, which said where the game stands, says it is over (the window
# then stays on the last picture until the viewer leaves; before the game
# starts the title says "game over" too).
read -r _ game < <(timeout 30 "$work/map_time" "$build/tovlak" --replay "$whole")
t0=$(date +%s.%N)
titled() { xdotool search --all --pid "$game" --name "$1" >/dev/null 2>&1; }
while [ -e "/proc/$game" ] && ! titled ' - level '; do sleep 0.05; done
while [ -e "/proc/$game" ] && ! titled 'game over'; do sleep 0.05; done
t1=$(date +%s.%N)
kill -KILL "$game" 2>/dev/null || true
awk -v t0="$t0" -v t1="$t1" -v name="$(basename "$whole")" \
    'BEGIN { printf "window played %s in %.2f s from its mapping to its end\n", name, t1 - t0 }'
