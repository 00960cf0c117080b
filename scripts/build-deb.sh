#!/usr/bin/env bash
# Builds the unsigned Debian binary package of the tree as it is now (edits
# not yet committed included) and checks it with lintian, which must report
# no error and no warning.
#   build-deb.sh [OUT_DIR] [JOBS]      (defaults: build-deb, nproc)
# The tree is copied into OUT_DIR/tovlak-VERSION and built there, since
# dpkg-buildpackage writes the .deb beside the tree it builds; OUT_DIR ends
# up holding the .deb, its debug-symbols package, .buildinfo, .changes and
# lintian.txt. The package's build runs the test suite's headless tests, as
# a packager's build does (DEB_BUILD_OPTIONS=nocheck leaves them out), and
# needs no network.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build-deb}
jobs=${2:-$(nproc)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
tree="$out/tovlak-$version"
trap 'rm -rf "$tree"' EXIT
rm -rf "$tree"
rm -f "$out"/tovlak*_"$version"_*.deb "$out"/tovlak_"$version"_*.buildinfo \
      "$out"/tovlak_"$version"_*.changes "$out"/lintian.txt
mkdir -p "$tree"

# The files git keeps or would keep (so no build directories), as they are
# in the working tree; outside a git checkout, everything but build*/.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    (cd "$here" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
    tar -C "$here" --null -T - -cf - | tar -C "$tree" -xf -
else
  tar -C "$here" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$tree" -xf -
fi

options="parallel=$jobs"
profiles=
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) options="nocheck $options"; profiles=nocheck ;;
esac
# A missing build dependency is named at once, before anything is built.
if ! (cd "$tree" && dpkg-checkbuilddeps ${profiles:+-P"$profiles"}); then
  echo "build-deb: install what is missing: scripts/install-deps.sh run deb board" >&2
  exit 1
fi
(cd "$tree" &&
  DEB_BUILD_OPTIONS="$options" DEB_BUILD_PROFILES="$profiles" dpkg-buildpackage -us -uc -b)

changes=$(ls "$out"/tovlak_"$version"_*.changes)
lintian --fail-on error,warning --display-info "$changes" | tee "$out/lintian.txt"
# Every package built, the board's and the debug symbols' too.
echo "build-deb: built:"
ls "$out"/tovlak*_"$version"_*.deb | sed 's/^/  /'
