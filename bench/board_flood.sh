#!/usr/bin/env bash
# The board server under a bounded flood on 127.0.0.1 (not part of make
# test; a build with the tests is needed):
#
#   bench/board_flood.sh [BUILD]      # BUILD defaults to build
#
# 1. slots: 50 addresses, each holding its bound of connections (16) with
#    half a request line, and then 200 such addresses (3,200 connections for
#    1,024 slots), while 1,000 honest requests arrive; how many are answered
#    within a second;
# 2. bodies: 1,024 connections posting unfinished bodies of 2 MiB, three
#    rounds; the server's resident memory before, at the peak and after.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
board="$PWD/$build/tovlak-board"
flood="$PWD/$build/bench/board/tovlak_board_flood"
for tool in "$board" "$flood"; do
  [ -x "$tool" ] || { echo "board_flood: no $tool (build with the tests first)" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovlak-board-flood-XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_server NAME: the server with its defaults, its data in the scratch
# folder; sets port and server_pid.
start_server() {
  "$board" --data "$scratch/$1" --listen 127.0.0.1:0 >"$scratch/$1.out" 2>"$scratch/$1.log" &
  server_pid=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127.0.0.1://p' "$scratch/$1.out")
    [ -n "$port" ] && return
    sleep 0.1
  done
  echo "board_flood: the server did not start" >&2
  cat "$scratch/$1.log" >&2
  exit 1
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}

for addresses in 50 200; do
  start_server "slots-$addresses"
  "$flood" slots "$port" "$addresses" 16 1000
  stop_server
done
start_server bodies
"$flood" bodies "$port" "$server_pid" 1024 3
stop_server
