# Thin driver over CMake.  `make run` and `make test` set up everything a
# fresh Debian machine needs; see README.md.

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
XVFB       = xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"

.PHONY: run test build deps test-deps test-plain test-asan bench screenshot format clean

run: deps build
	./$(BUILD)/pentari

test: test-deps test-plain test-asan

deps:
	./scripts/install-deps.sh run

test-deps:
	./scripts/install-deps.sh test

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPENTARI_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(XVFB) ctest --output-on-failure

bench: test-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPENTARI_TESTS=OFF -DPENTARI_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(XVFB) ./$(BENCH_BUILD)/bench/pentari_bench

screenshot: test-deps build
	./scripts/screenshot.sh ./$(BUILD)/pentari docs/screenshot.png

format:
	clang-format -i src/*.cpp src/*.h tests/*/*.cpp tests/*/*.h bench/*.cpp

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
