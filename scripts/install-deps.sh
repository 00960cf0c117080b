#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs:
#   install-deps.sh GROUP...      e.g. `install-deps.sh run`, `install-deps.sh run test fuzz`
# Each group's packages are listed in scripts/deps/GROUP.list, one a line
# (# starts a comment); a new group is a new list. With no group, every list.
# A second word on a line names a command that, when found, stands in for
# the package (npm, which some Node.js packages bring themselves).
# Quick and silent when everything is already present; uses sudo only when not root.
set -euo pipefail
deps_dir="$(cd "$(dirname "$0")" && pwd)/deps"

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  for list in "$deps_dir"/*.list; do groups+=("$(basename "$list" .list)"); done
fi

packages=()
for g in "${groups[@]}"; do
  list="$deps_dir/$g.list"
  if [ ! -f "$list" ]; then
    echo "install-deps: no group '$g' (groups: $(cd "$deps_dir" && ls *.list | sed "s/\.list$//" | paste -sd " "))" >&2
    exit 2
  fi
  while read -r p command _; do
    [ -n "$p" ] && [ "${p#\#}" = "$p" ] || continue
    [ -n "$command" ] && command -v "$command" >/dev/null && continue
    packages+=("$p")
  done <"$list"
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The tests make PostgreSQL clusters of their own in temporary folders: the
# server package is installed without the cluster it would make and start,
# and its service is not started at boot.
postgresql=no
for p in "${missing[@]}"; do [ "$p" = postgresql ] && postgresql=yes; done
if [ $postgresql = yes ]; then
  $sudo mkdir -p /etc/postgresql-common/createcluster.d
  echo "create_main_cluster = false" |
    $sudo tee /etc/postgresql-common/createcluster.d/tovlak-no-main-cluster.conf >/dev/null
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

# PostgreSQL, nginx and prometheus are wanted for their programs, which the
# tests start themselves: the services their packages enable are not started
# at boot, and those they started are stopped.
if command -v systemctl >/dev/null; then
  for p in "${missing[@]}"; do
    case $p in
      nginx | prometheus | postgresql)
        $sudo systemctl disable --quiet "$p" >/dev/null 2>&1 || true
        if [ -d /run/systemd/system ]; then $sudo systemctl stop "$p" >/dev/null 2>&1 || true; fi
        ;;
    esac
  done
fi
