#!/usr/bin/env bash
# The board server's benchmarks, on 127.0.0.1 only and bounded in time (not
# part of make test; a build with the tests is needed):
#
#   bench/board_bench.sh [BUILD]      # BUILD (a folder) defaults to build
#
# 1. how soon a started server answers;
# 2. submissions of recorded real games (tests/replays/reference, those
#    that end in a game over) for BOARD_SECONDS (60) each with 1, 2, 4 and
#    8 verifying workers, as fast as 64 clients go, and then paced at 500 a
#    second; the server's memory along each run;
# 3. board reads with BOARD_ENTRIES (1,000,000) entries stored, in SQLite
#    and in PostgreSQL (a cluster in the scratch folder), by wrk for
#    BOARD_READ_SECONDS (30): the first page, and pages anywhere in the
#    first 100,000 places; the page at place 100,000 by its offset and from
#    the entry above it (?after=); the board's own page there; players'
#    pages and searches by a name's first letters (50,000 players).
# BOARD_PARTS="ready games reads" picks the parts to run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${BOARD_SECONDS:-60}
read_seconds=${BOARD_READ_SECONDS:-30}
entries=${BOARD_ENTRIES:-1000000}
parts=" ${BOARD_PARTS:-ready games reads} "
case $build in /*) ;; *) build=$PWD/$build ;; esac
board="$build/tovlak-board"
load="$build/bench/board/tovlak_board_load"
fill="$build/bench/board/tovlak_board_fill"
for tool in "$board" "$load" "$fill"; do
  [ -x "$tool" ] || { echo "board_bench: no $tool (build with the tests first)" >&2; exit 2; }
done
command -v wrk >/dev/null || { echo "board_bench: wrk is missing (scripts/deps/board.list)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovlak-board-bench-XXXXXX")
server_pid=""
pg_bin=""
pg_dir=""
as_user=()
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  if [ -n "$pg_bin" ]; then "${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w -s stop || true; fi
  rm -rf "$scratch" "${pg_dir:-}"
}
trap cleanup EXIT

# start_server NAME ARGS...: a server with its data in the scratch folder;
# sets port and server_pid.
start_server() {
  local name=$1
  shift
  "$board" --data "$scratch/$name" --listen 127.0.0.1:0 "$@" >"$scratch/$name.out" 2>"$scratch/$name.log" &
  server_pid=$!
  for _ in $(seq 200); do
    port=$(sed -n 's/^listening on 127.0.0.1://p' "$scratch/$name.out")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "board_bench: the server did not start:" >&2
  cat "$scratch/$name.log" >&2
  exit 1
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}
memory_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$server_pid/status"; }

unlimited=(--play-time-scale 0 --rate 1000000 --burst 1000000 --connections-per-address 100000 --queue 100000)

if [[ $parts == *" ready "* ]]; then
echo "== Ready to serve after start (10 starts, empty SQLite board)"
free_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for i in $(seq 10); do
  "$load" --ready "$free_port" -- "$board" --data "$scratch/ready" --listen "127.0.0.1:$free_port"
done

fi

if [[ $parts == *" games "* ]]; then
echo "== Submissions of real games, $seconds s each"
for workers in 1 2 4 8; do
  start_server "games-$workers" --workers "$workers" "${unlimited[@]}"
  printf 'workers %s: ' "$workers"
  "$load" --port "$port" --seconds "$seconds" --clients 64 --pid "$server_pid" \
    --games tests/replays/reference --secret "$scratch/games-$workers/secret"
  stop_server
done
start_server games-paced --workers 8 "${unlimited[@]}"
printf 'workers 8, paced at 500 a second: '
"$load" --port "$port" --seconds "$seconds" --clients 64 --rate 500 --pid "$server_pid" \
  --games tests/replays/reference --secret "$scratch/games-paced/secret"
stop_server
fi

[[ $parts == *" reads "* ]] || exit 0
cat >"$scratch/pages.lua" <<'EOF'
request = function()
  return wrk.format("GET", "/api/boards/all?limit=50&offset=" .. math.random(0, 100000))
end
EOF
cat >"$scratch/players.lua" <<'EOF'
request = function()
  return wrk.format("GET", "/board/player/PLAYER%20" .. math.random(0, 49999))
end
EOF
cat >"$scratch/search.lua" <<'EOF'
request = function()
  return wrk.format("GET", "/board/search?name=player%20" .. math.random(0, 9999))
end
EOF
# wrk_read TITLE ADDRESS [SCRIPT]: one read for read_seconds.
wrk_read() {
  echo "-- $what, $1:"
  wrk -t4 -c64 -d"${read_seconds}s" --latency ${3:+-s "$3"} "http://127.0.0.1:$port$2" | grep -E "Requests/sec|Latency|99%|50%"
}
read_board() {
  what=$1
  shift
  start_server "$what" --threads 8 "${unlimited[@]}" "$@"
  local before above
  before=$(memory_kb)
  wrk_read "the first page" "/api/boards/all?limit=50"
  wrk_read "pages anywhere in the first 100,000 places" "/" "$scratch/pages.lua"
  wrk_read "the page at place 100,000 (?offset=)" "/api/boards/all?limit=50&offset=99999"
  # The entry at place 99,999, as SCORE.ID.
  above=$(curl -s "http://127.0.0.1:$port/api/boards/all?limit=1&offset=99998" |
    sed -n 's/.*"score":\([0-9]*\).*"id":"\([0-9]*\)".*/\1.\2/p')
  wrk_read "the page at place 100,000 (?after=$above)" "/api/boards/all?limit=50&after=$above"
  wrk_read "the board's page at place 1 (/board)" "/board"
  wrk_read "the board's page at place 100,001 (/board?offset=100000)" "/board?offset=100000"
  wrk_read "players' pages" "/" "$scratch/players.lua"
  wrk_read "searches by a name's first letters" "/" "$scratch/search.lua"
  echo "-- $what, server memory: ${before} kB before, $(memory_kb) kB after"
  stop_server
}

echo "== Board reads with $entries entries"
mkdir -p "$scratch/reads-sqlite"
"$fill" --db "$scratch/reads-sqlite/board.sqlite" --entries "$entries"
read_board reads-sqlite

# The cluster runs as an unprivileged user (nobody, when this runs as root)
# in a folder of its own, on a socket there only.
pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/tovlak-board-pg-XXXXXX")
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$pg_dir"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
"${as_user[@]}" "$pg_bin/initdb" -D "$pg_dir/data" --auth=trust -U tovlak -E UTF8 --no-instructions >/dev/null
"${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -w -s -l "$pg_dir/log" \
  -o "-k $pg_dir -c listen_addresses='' -c max_connections=100 -c shared_buffers=256MB" start
"$pg_bin/psql" -q -X "postgresql:///postgres?host=$pg_dir&user=tovlak" -c "CREATE DATABASE board"
pg="postgresql:///board?host=$pg_dir&user=tovlak"
"$fill" --db "$pg" --entries "$entries"
read_board reads-postgres --db "$pg"
