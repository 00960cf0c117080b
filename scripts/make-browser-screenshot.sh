#!/usr/bin/env bash
# Photographs the browser page in headless Chromium for the README:
#   scripts/make-browser-screenshot.sh [PAGE_DIR] [OUT.png]
#   (defaults: build-web, docs/browser/page.png; make web builds the page)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-$here/build-web}
out=${2:-$here/docs/browser/page.png}
npm_dir=$here/build-web-tests
"$here/tests/web/npm-ci.sh" "$here/tests/web" "$npm_dir"
mkdir -p "$(dirname "$out")"
NODE_PATH=$npm_dir/node_modules node "$here/tests/web/page_screenshot.js" "$page" "$out"
