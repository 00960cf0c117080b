# Sourced by the benchmarks that run the window (needs $here): a scratch
# folder $work, removed on exit with the game ($game), a board server
# ($board_server) and the X server ($xvfb) still running; map_time built
# into it; cpu_ticks PID, the process's user and system clock ticks ($hz a
# second); and start_xvfb,
# which starts Xvfb on a free display and points the window at it.
work=$(mktemp -d)
cleanup() {
    [ -n "${game:-}" ] && kill -KILL "$game" 2>/dev/null || true
    [ -n "${board_server:-}" ] && kill "$board_server" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
start_xvfb() {
    gcc -O2 -o "$work/map_time" "$here/bench/map_time.c" -lX11
    Xvfb -displayfd 3 -screen 0 "${SCREEN:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    while [ ! -s "$work/display" ]; do sleep 0.05; done
    export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work HOME=$work
}
