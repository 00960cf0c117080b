#!/usr/bin/env bash
# Installs the browser tests' npm packages from the lock file into
#   npm-ci.sh TESTS_DIR OUT_DIR       (OUT_DIR/node_modules)
# with `npm ci`, again only when the lock file changed.
set -euo pipefail
src=$1
out=$2
mkdir -p "$out"
if [ -f "$out/node_modules/.package-lock.json" ] && cmp -s "$src/package-lock.json" "$out/package-lock.json"; then
  exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$out/"
cd "$out"
npm ci --no-audit --no-fund --loglevel=error
