#!/usr/bin/env bash
# Photographs the browser page in headless Chromium for the README: on a
# desktop and in both phone layouts (page.png, phone-portrait.png,
# phone-landscape.png):
#   scripts/make-browser-screenshot.sh [SITE_DIR] [OUT_DIR]
#   (defaults: build-web/site, docs/browser; make web builds the page)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-$here/build-web/site}
out=${2:-$here/docs/browser}
npm_dir=$here/build-web-tests
"$here/tests/web/npm-ci.sh" "$here/tests/web" "$npm_dir"
mkdir -p "$out"
NODE_PATH=$npm_dir/node_modules node "$here/tests/web/page_screenshot.js" "$page" "$out"
