# Entry points for people and CI. Each target installs what is missing first.
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz

export QT_QPA_PLATFORM ?= offscreen
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

.PHONY: all deps build run test bench fuzz format format-check tidy clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The main program on the bundled example.
run: build
	@bash scripts/run-example.sh $(RELEASE_DIR)

# Every test, built once with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	bash scripts/run-tests.sh $(TEST_DIR) $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKW_BUILD_TESTS=OFF -DKW_BUILD_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@ls $(FUZZ_DIR)/fuzz/fuzz_* 2>/dev/null || true

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The checks of .clang-tidy over the library, the tools and the demonstration programs, with
# the compile commands of the test build (configured, and its generated header made, first).
tidy: deps
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON
	cmake --build $(TEST_DIR) --target kw_text_ids
	run-clang-tidy -quiet -p $(TEST_DIR) -j $(JOBS) -extra-arg=-Wno-unknown-warning-option \
		'$(CURDIR)/(kwreport|tools|demos)/.*\.cpp$$'

clean:
	rm -rf build
