#!/usr/bin/env bash
# Builds the browser page (index.html, its scripts, tovlak.wasm, the
# manifest, its icons and the service worker) with Emscripten into
# OUT_DIR/site, the folder to serve; the rest of OUT_DIR is the build tree:
#   build-web.sh [OUT_DIR] [JOBS]        (defaults: build-web, nproc)
# The emcc of Debian runs its JavaScript optimizer on Debian's own node
# modules (acorn), which NODE_PATH must name.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build-web}
jobs=${2:-$(nproc)}
if ! command -v emcmake >/dev/null; then
  echo "build-web: emcmake not found: install the web group (scripts/install-deps.sh web)" >&2
  exit 2
fi
acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$' | head -n 1 || true)
if [ -n "$acorn" ]; then
  export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"
fi
if [ ! -f "$out/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$out" -j "$jobs"
