#!/usr/bin/env bash
# The board's own page in headless Chromium (bench/board_page_bench.js): its
# size and its first paint, on a SQLite board of BOARD_ENTRIES (100,000)
# made-up entries, on 127.0.0.1; not part of make test. A build with the
# tests is needed (its web-tests/ holds the browser's driver); SERVER_BUILD
# (default BUILD) names the build whose tovlak-board serves, to compare two.
#
#   bench/board_page_bench.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
server_build=${SERVER_BUILD:-$build}
entries=${BOARD_ENTRIES:-100000}
for tool in "$server_build/tovlak-board" "$build/bench/board/tovlak_board_fill" "$build/web-tests/node_modules"; do
  [ -e "$tool" ] || { echo "board_page_bench: no $tool (build with the tests first)" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovlak-board-page-bench-XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
"$build/bench/board/tovlak_board_fill" --db "$scratch/board.sqlite" --entries "$entries"
"$server_build/tovlak-board" --data "$scratch" --listen 127.0.0.1:0 --rate 1000000 --burst 1000000 \
  >"$scratch/out" 2>"$scratch/log" &
server_pid=$!
port=""
for _ in $(seq 200); do
  port=$(sed -n 's/^listening on 127.0.0.1://p' "$scratch/out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$scratch/log" >&2; exit 1; }
NODE_PATH="$build/web-tests/node_modules" node bench/board_page_bench.js "http://127.0.0.1:$port" "${RUNS:-20}"
