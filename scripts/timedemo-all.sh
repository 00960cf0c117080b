#!/usr/bin/env bash
# Times every regression game: the reference games and our recorded ones.
#   timedemo-all.sh [TOVLAK_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
tovlak=${1:-./build/tovlak}
for f in tests/replays/reference/*.replay tests/replays/*.replay; do
  [ -e "$f" ] || continue
  printf '%-22s %s\n' "$(basename "$f" .replay)" "$("$tovlak" --timedemo "$f")"
done
