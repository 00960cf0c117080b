#!/usr/bin/env bash
# The board server's benchmarks, on 127.0.0.1 only and bounded in time (not
# part of make test; a build with the tests is needed):
#
#   bench/board_bench.sh [BUILD]      # BUILD (a folder) defaults to build
#
# 1. how soon a started server answers;
# 2. submissions of recorded real games (tests/replays/reference, those
#    that end in a game over, their last keys changed) for BOARD_SECONDS
#    (60) each with 1, 2, 4 and 8 verifying workers, as fast as 64 clients
#    go, and then paced at 500 a second; the server's memory along each run
#    (each is replayed in full; most are then refused as copies of an
#    earlier one);
# 3. board reads with BOARD_ENTRIES (1,000,000) entries stored, in SQLite
#    and in PostgreSQL (a cluster in the scratch folder), by wrk for
#    BOARD_READ_SECONDS (30): the first page, and pages anywhere in the
#    first 100,000 places; the page at place 100,000 by its offset and from
#    the entry above it (?after=); the board's own page there; players'
#    pages and searches by a name's first letters (50,000 players).
# 4. mixed load on SQLite with BOARD_ENTRIES entries: board reads (wrk,
#    pages anywhere in the first 100,000 places) and real games posted at
#    BOARD_MIXED_RATE (100) a second, at once, for BOARD_MIXED_SECONDS
#    (600); the write-ahead log's size and the server's memory every 10 s;
# 5. the retention rule's first pass (--keep-entries 10000) over those
#    entries in SQLite, as a server starts on them: its time, and the
#    server's memory.
# 6. posts of short made games with BOARD_ENTRIES entries stored, in SQLite
#    and in PostgreSQL, for BOARD_SECONDS with 4 verifying workers and 16
#    clients: what a post costs on a full board (copies are looked up in
#    each entry's resting places).
# BOARD_PARTS="ready games reads mixed keep posts" picks the parts to run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${BOARD_SECONDS:-60}
read_seconds=${BOARD_READ_SECONDS:-30}
entries=${BOARD_ENTRIES:-1000000}
mixed_seconds=${BOARD_MIXED_SECONDS:-600}
mixed_rate=${BOARD_MIXED_RATE:-100}
parts=" ${BOARD_PARTS:-ready games reads mixed keep posts} "
case $build in /*) ;; *) build=$PWD/$build ;; esac
board="$build/tovlak-board"
load="$build/bench/board/tovlak_board_load"
fill="$build/bench/board/tovlak_board_fill"
for tool in "$board" "$load" "$fill"; do
  [ -x "$tool" ] || { echo "board_bench: no $tool (build with the tests first)" >&2; exit 2; }
done
command -v wrk >/dev/null || { echo "board_bench: wrk is missing (scripts/deps/board-test.list)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovlak-board-bench-XXXXXX")
server_pid=""
load_pids=()
pg_bin=""
pg_dir=""
as_user=()
cleanup() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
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

# Filled boards are read as they were filled: the retention rule is off.
unlimited=(--play-time-scale 0 --rate 1000000 --burst 1000000 --connections-per-address 100000 --queue 100000
  --keep-entries 0)
# The load asks for tickets by the thousand from one address.
if "$board" --help | grep -q -- --tickets-per-hour; then unlimited+=(--tickets-per-hour 1000000); fi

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

if [[ $parts == *" keep "* ]]; then
echo "== The retention rule's first pass over $entries entries (SQLite, one player, 30 past days)"
mkdir -p "$scratch/keep"
"$fill" --db "$scratch/keep/board.sqlite" --entries "$entries"
before=$(stat -c %s "$scratch/keep/board.sqlite")
started=$(date +%s.%N)
start_server keep --keep-entries 10000
for _ in $(seq 36000); do
  grep -q 'removed ' "$scratch/keep.log" && break
  sleep 0.1
done
echo "$(grep -o 'removed [0-9]* entries' "$scratch/keep.log") in $(echo "$(date +%s.%N) - $started" | bc) s;" \
  "server memory $(memory_kb) kB; file $before bytes before, $(stat -c %s "$scratch/keep/board.sqlite") after"
stop_server
fi

# post_games WHAT ARGS...: made games posted to a server on a full board.
post_games() {
  local what=$1
  shift
  start_server "$what" --workers 4 "${unlimited[@]}" "$@"
  printf -- '-- %s, posts: ' "$what"
  "$load" --port "$port" --seconds "$seconds" --clients 16 --pid "$server_pid" --games made
  stop_server
}

cat >"$scratch/pages.lua" <<'EOF'
request = function()
  return wrk.format("GET", "/api/boards/all?limit=50&offset=" .. math.random(0, 100000))
end
EOF

if [[ $parts == *" mixed "* ]]; then
echo "== Mixed load for $mixed_seconds s on SQLite with $entries entries: reads and $mixed_rate real games a second at once"
mkdir -p "$scratch/mixed"
"$fill" --db "$scratch/mixed/board.sqlite" --entries "$entries"
start_server mixed --threads 8 --workers 4 "${unlimited[@]}"
wrk -t2 -c16 -d"${mixed_seconds}s" --latency -s "$scratch/pages.lua" "http://127.0.0.1:$port/" >"$scratch/mixed-reads.txt" &
load_pids+=($!)
"$load" --port "$port" --seconds "$mixed_seconds" --clients 16 --rate "$mixed_rate" \
  --games tests/replays/reference --secret "$scratch/mixed/secret" >"$scratch/mixed-posts.txt" &
load_pids+=($!)
echo "seconds  log_kB  memory_kB"
start=$SECONDS
while [ $((SECONDS - start)) -le "$mixed_seconds" ]; do
  wal=$(stat -c %s "$scratch/mixed/board.sqlite-wal" 2>/dev/null || echo 0)
  printf '%7d %7d %10d\n' $((SECONDS - start)) $((wal / 1024)) "$(memory_kb)"
  sleep 10
done
wait "${load_pids[@]}" || true
load_pids=()
echo "-- reads:"
grep -E "Requests/sec|Latency|99%|50%" "$scratch/mixed-reads.txt"
echo "-- posts:"
cat "$scratch/mixed-posts.txt"
stop_server
fi

[[ $parts == *" reads "* || $parts == *" posts "* ]] || exit 0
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

echo "== Board reads and posts with $entries entries"
mkdir -p "$scratch/reads-sqlite"
"$fill" --db "$scratch/reads-sqlite/board.sqlite" --entries "$entries"
if [[ $parts == *" reads "* ]]; then read_board reads-sqlite; fi
if [[ $parts == *" posts "* ]]; then post_games reads-sqlite; fi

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
if [[ $parts == *" reads "* ]]; then read_board reads-postgres --db "$pg"; fi
if [[ $parts == *" posts "* ]]; then post_games reads-postgres --db "$pg"; fi
