# Thin driver over CMake.  `make run` and `make test` set up everything a
# fresh Debian machine needs; see README.md.

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
XVFB       = xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"

.PHONY: run test build deps test-deps test-plain test-asan bench screenshot format clean \
	install uninstall package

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

# Every test process starts an X server of its own, so the tests run in parallel.
test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.  The
# benchmarks are built there too (not run), so that a change that breaks them fails here.
test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPENTARI_SANITIZE=ON -DPENTARI_BENCH=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: test-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPENTARI_TESTS=OFF -DPENTARI_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(XVFB) ./$(BENCH_BUILD)/bench/pentari_bench

screenshot: test-deps build
	./scripts/screenshot.sh ./$(BUILD)/pentari docs/screenshot.png

# The program, its images, menu entry, icons, metainfo and manual page under
# $(PREFIX), below $(DESTDIR) when that is given.
install: deps
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Removes what `make install` with the same PREFIX and DESTDIR put in place.
uninstall:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=$(BUILD) -P cmake/Uninstall.cmake

# The Debian package, built for /usr with Debian's hardening flags, into $(PACKAGE_BUILD).
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DPENTARI_TESTS=OFF \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

format:
	clang-format -i $$(find src tests bench -name '*.cpp' -o -name '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD)
