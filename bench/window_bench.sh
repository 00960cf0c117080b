#!/usr/bin/env bash
# The window host under Xvfb beside two peers (Debian's ltris and
# quadrapassel, when installed): time from start to the window mapped, CPU
# of the process and of the X server over a stretch of play, peak memory
# and the number of shared libraries mapped. TOVLAK is measured without a
# board and, when the build has tovlak-board, playing for one on 127.0.0.1
# (then also its network helper, the process that holds libcurl).
# Usage: bench/window_bench.sh [BUILD_DIR] [SECONDS] [SKIP_SECONDS]
#   TOVLAK_PRESENT_COMPARE=1 also measures the OpenGL renderer path;
#   DEMO_SECONDS (default 8) is how long TOVLAK's demo game is measured.
#   SCREEN (default 1024x768x24) is the virtual screen; the window takes the
#   largest whole multiple of 640 x 480 that fits it (1920x1080x24: 1280 x 960).
#   SKIP_SECONDS: how long to let each program run before measuring (for
#   TOVLAK, the title pages before its demonstration game). The peers are
#   put into play first: ltris's demo game, a game of quadrapassel.
#   BENCH_LIBRARIES=1 also lists what each library TOVLAK maps without a
#   board costs in resident memory (kB, pages shared with other processes
#   counted in full).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-30}
skip=${3:-20}
. "$here/bench/window_setup.sh"
start_xvfb

# Puts a peer into play once its window is up.
start_ltris() {  # New Game, then Start Game with the game type Demo
    local w; w=$(xdotool search --name LTris | head -1)
    xdotool windowfocus --sync "$w" key Down; sleep 0.3; xdotool key Return; sleep 0.5
    xdotool mousemove --window "$w" 160 225; sleep 0.3; xdotool click 1
}
start_quadrapassel() {  # the play button
    local w; w=$(xdotool search --name Quadrapassel | tail -1)
    xdotool mousemove --window "$w" 492 536 click 1
}

# Waits for TOVLAK's demonstration game: the status line's level digit turns
# from the title pages' 0 to the demo's 6. Polls a screenshot twice a second.
level_digit() {
    local w; w=$(xdotool search --name '^TOVLAK$' | head -1)
    import -window "$w" png:- 2>/dev/null | convert png:- -filter box -resize '640x350!' -crop 16x14+512+0 +repage "$1"
}
wait_for_tovlak_demo() {
    level_digit "$work/level0.png"
    for _ in $(seq 1 1200); do
        sleep 0.5
        level_digit "$work/level.png"
        local differ
        differ=$(compare -metric AE -fuzz 25% "$work/level.png" "$work/level0.png" null: 2>&1 || true)
        [ "${differ%%.*}" -gt 8 ] 2>/dev/null && return 0
    done
    echo "no demo game seen" >&2
}

measure() {  # name, start hook (or -), command...
    local name=$1 hook=$2; shift 2
    read -r map_ms game < <(timeout 30 "$work/map_time" "$@")
    [ -n "${game:-}" ] || { echo "$name: no window"; return; }
    sleep 2
    if [ "$hook" != - ]; then "$hook"; sleep 1; fi
    [ "$hook" = - ] && sleep "$skip"
    local g0 x0 g1 x1 t0 t1
    g0=$(cpu_ticks "$game"); x0=$(cpu_ticks "$xvfb"); t0=$(date +%s.%N)
    sleep "${measure_seconds:-$seconds}"
    g1=$(cpu_ticks "$game"); x1=$(cpu_ticks "$xvfb"); t1=$(date +%s.%N)
    # BENCH_SHOTS=DIR keeps a screenshot of what each program was doing.
    [ -n "${BENCH_SHOTS:-}" ] && import -window root "$BENCH_SHOTS/${name// /-}.png"
    local peak libs
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$game/status")
    libs=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$game/maps" | sort -u | wc -l)
    awk -v n="$name" -v m="$map_ms" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v p="$peak" -v l="$libs" \
        'BEGIN { s = t1 - t0; printf "%-14s map %6.1f ms   CPU %5.1f %% (X server %4.1f %%)   peak %6.1f MB   %3d libraries\n", n, m, 100 * g / hz / s, 100 * x / hz / s, p / 1024, l }'
    # A board's network libraries live in the window's network helper, a
    # process of its own: its peak, its proportional share (Pss, pages shared
    # with the window and others divided among them) and its own pages.
    local child
    for child in $(cat /proc/"$game"/task/*/children 2>/dev/null); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" = tovlak-network ] || continue
        awk '/VmHWM/ {p = $2} END {printf "%-14s network helper: peak %6.1f MB", "", p / 1024}' "/proc/$child/status"
        awk '/^Pss:/ {pss = $2} /^Private_(Clean|Dirty):/ {own += $2} END {printf "   Pss %5.1f MB   own pages %5.1f MB", pss / 1024, own / 1024}' "/proc/$child/smaps_rollup"
        echo "   $(awk '$6 ~ /\.so/ {print $6}' "/proc/$child/maps" | sort -u | wc -l) libraries"
    done
    if [ -n "${list_libraries:-}" ]; then
        awk '/^[0-9a-f]+-[0-9a-f]+ / { file = ($6 ~ /\.so/) ? $6 : "" } /^Rss:/ && file != "" { kb[file] += $2 }
             END { for (f in kb) printf "    %6d kB  %s\n", kb[f], f }' "/proc/$game/smaps" | sort -rn
    fi
    kill -TERM "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=
    sleep 0.5
}

# TOVLAK twice: through the title pages and piece introductions, then its
# demonstration game (which ends after some 10 s, when the random keys have
# filled the arena).
list_libraries=${BENCH_LIBRARIES:-} measure "tovlak title" - "$build/tovlak" --scores "$work/tovlak.scr"
if [ -x "$build/tovlak-board" ]; then
    "$build/tovlak-board" --data "$work/board" --listen 127.0.0.1:0 >"$work/board.out" 2>"$work/board.log" &
    board_server=$!
    for _ in $(seq 200); do
        board_port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/board.out")
        [ -n "$board_port" ] && break
        sleep 0.05
    done
    measure "tovlak board" - "$build/tovlak" --scores "$work/tovlak.scr" --board "http://127.0.0.1:$board_port"
    kill "$board_server"
    wait "$board_server" 2>/dev/null || true
fi
measure_seconds=${DEMO_SECONDS:-8} measure "tovlak demo" wait_for_tovlak_demo "$build/tovlak" --scores "$work/tovlak.scr"
if [ -n "${TOVLAK_PRESENT_COMPARE:-}" ]; then
    export TOVLAK_PRESENT=renderer
    measure "tovlak GL tit" - "$build/tovlak" --scores "$work/tovlak.scr"
    measure_seconds=${DEMO_SECONDS:-8} measure "tovlak GL demo" wait_for_tovlak_demo "$build/tovlak" --scores "$work/tovlak.scr"
    unset TOVLAK_PRESENT
fi
if [ -x /usr/games/ltris ]; then
    mkdir -p "$HOME/.lgames" && cp "$here/bench/ltris-demo.conf" "$HOME/.lgames/ltris.conf"
    measure "ltris demo" start_ltris /usr/games/ltris
fi
[ -x /usr/games/quadrapassel ] && measure quadrapassel start_quadrapassel /usr/games/quadrapassel
exit 0
