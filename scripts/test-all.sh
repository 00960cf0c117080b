#!/usr/bin/env bash
# What `make test` runs once the build is there: the suite, the suite built
# with the sanitizers (make check-sanitize) and the fuzzers (make fuzz), in
# that order, stopping at the first that fails; then one line that says
# what passed, or what failed.
#   test-all.sh MAKE BUILD_DIR TIMEOUT JOBS FUZZ_SECONDS
# The sanitized suite and the fuzzers are the Makefile's targets; the suite
# runs here with every tool required (TOVLAK_REQUIRE_TOOLS=1).
set -uo pipefail
make=$1 build=$2 timeout=$3 jobs=$4 fuzz_seconds=$5
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# "the suite (551 tests, 3 skipped)" from a ctest log.
tests_said() {
  local log=$1 what=$2 total skipped
  total=$(grep -Eo 'tests failed out of [0-9]+' "$log" | tail -1 | grep -Eo '[0-9]+$')
  skipped=$(grep -Ec '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  printf '%s (%s tests%s)' "$what" "${total:-0}" "$([ "$skipped" -gt 0 ] && echo ", $skipped skipped")"
}

# "the suite: 2 of 551 tests failed (A, B)" from a failed ctest log.
failures_said() {
  local log=$1 what=$2 line names
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  names=$(grep -E '^[[:space:]]*[0-9]+ - .* \((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Exception|Child aborted|OTHER_FAULT|BAD_COMMAND)\)' "$log" |
    sed -E 's/^[[:space:]]*[0-9]+ - (.*) \(.*\)$/\1/' | head -8 | paste -sd ',' | sed 's/,/, /g')
  if [ -n "$line" ]; then
    printf '%s: %s of %s tests failed%s' "$what" "$(echo "$line" | grep -Eo '[0-9]+ tests failed' | grep -Eo '^[0-9]+')" \
      "$(echo "$line" | grep -Eo '[0-9]+$')" "${names:+ ($names)}"
  else
    printf '%s did not run to its end' "$what"
  fi
}

(cd "$build" && TOVLAK_REQUIRE_TOOLS=1 ctest --output-on-failure --timeout "$timeout" -j "$jobs") 2>&1 |
  tee "$logs/suite.log"
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
  echo "make test FAILED: $(failures_said "$logs/suite.log" "the suite")"
  exit 1
fi

"$make" --no-print-directory check-sanitize 2>&1 | tee "$logs/sanitized.log"
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
  echo "make test FAILED: $(failures_said "$logs/sanitized.log" "the sanitized suite")"
  exit 1
fi

"$make" --no-print-directory fuzz 2>&1 | tee "$logs/fuzz.log"
status=${PIPESTATUS[0]}
fuzzers=$(grep -Ec '^fuzz: [A-Za-z0-9_]+: ' "$logs/fuzz.log")
if [ "$status" -ne 0 ]; then
  faults=$(grep -Eo '^fuzz: [A-Za-z0-9_]+ (found a fault|fails a regression case)' "$logs/fuzz.log" |
    sed -E 's/^fuzz: //' | paste -sd ',' | sed 's/,/, /g')
  echo "make test FAILED: the fuzzers: ${faults:-the fuzz build or run failed} (the suites passed)"
  exit 1
fi
echo "make test passed: $(tests_said "$logs/suite.log" "the suite"), $(tests_said "$logs/sanitized.log" \
  "the sanitized suite"), $fuzzers fuzzers ($fuzz_seconds s each)"
