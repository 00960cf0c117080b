# The two commands of the README: `make run` and `make test`.
# `make run` installs and builds only what the game needs (the packages of
# scripts/deps/run.list, the target tovlak); `make test` adds the test
# packages, the test suite and the benchmarks. `make board` builds the board
# server and the page it serves, with no test tool. `make deb` builds the Debian
# package of the tree into build-deb/.
# `make test` also checks the tree under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize) and runs the fuzzers for a
# bounded time (build-fuzz, clang); each build directory is kept between
# runs so only what changed is rebuilt.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
DEB_BUILD ?= build-deb
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Seconds each fuzzer runs in `make test`.
FUZZ_SECONDS ?= 20
# No single test may hang the run.
TEST_TIMEOUT ?= 300
# The set-up installs every tool the tests use, so here a test whose tool is
# missing fails instead of being skipped (tests/test_files.h).
REQUIRE_TOOLS = TOVLAK_REQUIRE_TOOLS=1

.PHONY: run test build build-game deps deps-run deps-test deps-fuzz clean install \
        check-sanitize build-sanitize fuzz build-fuzz bench timedemo icons \
        deb deps-deb web deps-web board deps-board

# Every package of every group (scripts/deps/*.list).
deps:
	@bash scripts/install-deps.sh

deps-run:
	@bash scripts/install-deps.sh run

deps-test:
	@bash scripts/install-deps.sh run test deb web web-test board board-test

deps-fuzz:
	@bash scripts/install-deps.sh run fuzz board

deps-deb:
	@bash scripts/install-deps.sh run deb board board-test web

deps-web:
	@bash scripts/install-deps.sh run web

deps-board:
	@bash scripts/install-deps.sh run board web

# The game alone. A first configure leaves the tests and benchmarks out, so
# their packages are not needed; a build tree that has them keeps them.
build-game: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tovlak

# Everything: the game, the test suite, the benchmarks and the tools.
build: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The board server (build/tovlak-board) and the page it serves
# (build-web/site), without the tests or their packages.
board: deps-board
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake -S . -B $(BUILD) -DTOVLAK_BOARD_REQUIRED=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tovlak-board
	@scripts/build-web.sh $(WEB_BUILD) $(JOBS)

run: build-game
	./$(BUILD)/tovlak

# It ends with one line: what passed (the suite, the sanitized suite, the
# fuzzers), or what failed (scripts/test-all.sh).
test: build
	@bash scripts/test-all.sh "$(MAKE)" $(BUILD) $(TEST_TIMEOUT) $(JOBS) $(FUZZ_SECONDS)

# The whole suite again, built with ASan and UBSan. Any report fails the run.
# Tests labelled heavy (building the package) run no sanitized code of ours
# and are left out.
build-sanitize: deps-test
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOVLAK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

check-sanitize: build-sanitize
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(REQUIRE_TOOLS) ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -LE heavy

# libFuzzer targets, built with clang; each runs FUZZ_SECONDS on its corpus.
build-fuzz: deps-fuzz
	@scripts/fuzz.sh build $(FUZZ_BUILD) $(JOBS)

fuzz: build-fuzz
	@scripts/fuzz.sh run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The browser page in build-web/site/ (scripts/build-web.sh): serve that
# folder, and only that one, from any web server and open index.html.
web: deps-web
	@scripts/build-web.sh $(WEB_BUILD) $(JOBS)

# The unsigned Debian package of the tree as it is now, checked by lintian:
# build-deb/tovlak_VERSION_ARCH.deb (scripts/build-deb.sh).
deb: deps-deb
	@scripts/build-deb.sh $(DEB_BUILD) $(JOBS)

# Installs into PREFIX (DESTDIR is honoured), the binary stripped.
install: build-game
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

bench: build
	./$(BUILD)/bench/tovlak_bench

# The regression games timed headless.
timedemo: build
	@scripts/timedemo-all.sh ./$(BUILD)/tovlak

# Redraws the icons in data/icons from the title picture.
icons: build
	@scripts/make-icons.sh ./$(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(WEB_BUILD)
