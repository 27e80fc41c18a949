# Tarnvale: build, test and run.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# Warnings are errors in the builds made here (CI's among them); WERROR=OFF
# lets a newer compiler's new warning through.
WERROR     ?= ON
# The system's Python, which the packages give PIL (as the tests choose it).
PYTHON     ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)

.PHONY: all deps configure build run test gallery bench asan tsan clang clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTV_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null

# Everything, the benchmark programs too.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks

# The game program and the demo data only: the tests are left to make test.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnvale demo-data
	@./scripts/run-game.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Contact sheets of every committed expected picture and every screenshot the
# end-to-end runs take on the demo data ($(BUILD)/gallery, scripts/gallery.py).
gallery: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) $(PYTHON) scripts/gallery.py --build $(BUILD)

# Every benchmark program, then the table of ratios to their references
# (scripts/bench-summary.py). The machine may be shared: medians of
# repetitions, interleaved with the other benchmarks of the program.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@mkdir -p $(BUILD)/bench-results && rm -f $(BUILD)/bench-results/*.json
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; \
	  $$b $(BENCH_ARGS) --benchmark_out=$(BUILD)/bench-results/$$(basename $$b).json --benchmark_out_format=json; done
	@python3 scripts/bench-summary.py $(BUILD)/bench-results/*.json

# AddressSanitizer and UndefinedBehaviorSanitizer build of the tests.
asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=address >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) --timeout 900

# ThreadSanitizer build of the tests and the stress program.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# The whole tree built with Clang (build-clang/), warnings as errors; of the
# tests only the programs whose code the compiler shapes most are run: the
# runtime's (its collector reads stacks and registers) and the layer below.
CLANG_TESTS ?= ^(wince_tests|runtime_tests|runtime_java_tests)_whole$$

clang: deps
	@cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTV_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null
	@cmake --build build-clang -j $(JOBS)
	@cmake --build build-clang -j $(JOBS) --target benchmarks
	@cd build-clang && ctest --output-on-failure -j $(JOBS) --timeout 600 -R '$(CLANG_TESTS)'

clean:
	rm -rf $(BUILD) build-asan build-tsan build-clang
