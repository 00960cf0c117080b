#!/usr/bin/env bash
# Rewrites the trace of every recorded game in tests/replays from the
# program's own replay of it. A changed trace means the game plays
# differently now: review `git diff tests/replays` before committing it.
#   regen-traces.sh [TOVLAK_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
tovlak=${1:-./build/tovlak}
for f in tests/replays/*.replay; do
  "$tovlak" --headless --replay "$f" --trace > "${f%.replay}.trace"
done
git diff --stat -- tests/replays
