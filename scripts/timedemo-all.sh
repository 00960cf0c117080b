#!/usr/bin/env bash
# Times every regression game: ../shared/replays and tests/replays.
#   timedemo-all.sh [TOVLAK_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
tovlak=${1:-./build/tovlak}
for f in ../shared/replays/*.replay tests/replays/*.replay; do
  [ -e "$f" ] || continue
  printf '%-22s %s\n' "$(basename "$f" .replay)" "$("$tovlak" --timedemo "$f")"
done
