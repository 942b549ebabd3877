# make run   — install missing packages, build, start Larkspur
# make test  — install missing packages, build, run every test
# make bench — build and run the benchmarks (Release)
# make sanitize — build and run every test under ASan + UBSan (not part of make test)
# make tidy  — clang-tidy over the tree as the test build compiles it (TIDY_FOLDERS to narrow)
# make fuzz  — build the fuzz targets with clang and libFuzzer, run each FUZZ_SECONDS
BUILD ?= build
BENCH_BUILD ?= build-bench
ASAN_BUILD ?= build-asan
SANITIZE_JOBS ?= 4
SANITIZE_FLAGS = -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer \
	-fno-sanitize-recover=undefined,float-cast-overflow -D_GLIBCXX_ASSERTIONS
SANITIZE_ENV = ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1
JOBS ?= $(shell nproc)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps test-deps bench-deps configure build run test bench sanitize tidy fuzz format clean

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --tests

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/install-zip-data $(BUILD) || true
	$(BUILD)/shell/larkspur $(ARGS)

test: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPUR_REQUIRE_TESTS=ON -DLARKSPUR_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench-deps:
	@scripts/install-deps --bench

bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPUR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target run_benchmarks

# Debug build with AddressSanitizer, UndefinedBehaviorSanitizer and the
# standard library's bounds checks; tests/lsan.supp names the leaks we accept.
sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(SANITIZE_JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(SANITIZE_JOBS)

tidy: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPUR_REQUIRE_TESTS=ON -DLARKSPUR_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-clang-tidy -j $(JOBS) -p $(BUILD) $(TIDY_FOLDERS)

# The engines' libraries are instrumented for coverage; what the fuzzers find stays in
# $(FUZZ_BUILD)/fuzz-found.
fuzz: test-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
		-DLARKSPUR_REQUIRE_TESTS=ON -DLARKSPUR_FUZZ=ON -DLARKSPUR_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target run_fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
