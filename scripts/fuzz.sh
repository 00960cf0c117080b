#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of tests/fuzz with clang.
#   fuzz.sh build DIR JOBS      configure DIR with clang and build every *_fuzz target
#   fuzz.sh run DIR SECONDS     replay the regression cases, then fuzz each target
#                               for SECONDS, all targets side by side
# A crash leaves its input in DIR/artifacts/<target>/; copy it into
# tests/fuzz/regressions/<target>/ so every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=$1 dir=$2

targets=()
for f in tests/fuzz/*_fuzz.cpp; do
  [ -e "$f" ] && targets+=("$(basename "$f" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

# Quiet the "Entering directory" lines of the nested makes.
export MAKEFLAGS=--no-print-directory

case $mode in
build)
  jobs=${3:-2}
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_TESTING=OFF -DTOVLAK_FUZZ=ON >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  ;;
run)
  seconds=${3:-20}
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  pids=() logs=()
  for t in "${targets[@]}"; do
    exe="$dir/tests/fuzz/$t"
    regressions=tests/fuzz/regressions/$t
    if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
      "$exe" "$regressions"/* >"$dir/$t.regressions.log" 2>&1 || {
        cat "$dir/$t.regressions.log"; echo "fuzz: $t fails a regression case"; exit 1; }
    fi
    work=$dir/corpus/$t artifacts=$dir/artifacts/$t
    mkdir -p "$work" "$artifacts"
    seeds=()
    [ -d "tests/fuzz/corpus/$t" ] && seeds=("tests/fuzz/corpus/$t")
    "$exe" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" >"$dir/$t.log" 2>&1 &
    pids+=($!) logs+=("$dir/$t.log")
  done
  status=0
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz: ${targets[$i]}: $(grep -E '^#[0-9]+.*DONE' "${logs[$i]}" | tail -1)"
    else
      tail -40 "${logs[$i]}"; echo "fuzz: ${targets[$i]} found a fault (input in $dir/artifacts/${targets[$i]}/)"
      status=1
    fi
  done
  exit $status
  ;;
*) echo "usage: fuzz.sh build|run DIR ARG" >&2; exit 2 ;;
esac
