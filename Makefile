# make demo:  build the program and open it on the sample installation in examples/.
# make run:   build and open the program on this user's own environment.
# make test:  install what is missing, check the formatting, the layers' includes, the version
#             and the commit messages, build with sanitizers and warnings as errors, run every
#             test; then the threaded suites under ThreadSanitizer (make tsan); then build the
#             Windows program and run its tests under Wine (scripts/test-windows); then build
#             the commit twice and compare the releases (make release-check). CI runs this.
# make check: the inner loop: the checks, the test build and the unit suites, in parallel (no
#             end-to-end scenarios, no package, no Windows, no gigabyte size ladders).
# Each target installs only the packages of its purpose (scripts/install-deps).
# make bench: build optimised and run the benchmarks.
# make package: build the Debian package into build/package and check it with lintian.
# make windows: cross-build the Windows program into build/windows/TarvokZIP and the release set
#             into build/windows/release (its libraries are built once from Debian's sources
#             into ~/.cache/tarvokzip/windows); signed when TARVOK_SIGN_* name a certificate.
# make release-check: build the commit twice in two clones and compare the Windows release set
#             and the .deb byte for byte (scripts/release-check). Part of make test.

BUILD_TEST := build/test
BUILD_RELEASE := build/release
BUILD_TSAN := build/tsan
# The suites whose code runs on threads, run again under ThreadSanitizer.
TSAN_SUITES := win_tests job_tests ui_tests pack_tests packing_tests
# The packing run's tests of pack_tests; its writer tests of many gigabytes are no threads' tests.
TSAN_FILTER_pack_tests := PackingRunTest.*:*DeflatedAway*
CMAKE_GEN := -G Ninja
# make check runs the unit suites side by side, one per processor.
JOBS := $(shell nproc)

.PHONY: test check checks test-build tsan build demo run bench package windows release-check \
  clean

test:
	@echo "make test: 1/7 the packages of every purpose (scripts/install-deps test)"
	bash scripts/install-deps test
	@echo "make test: 2/7 formatting, path names, layers, macros, manual pages, version, commits"
	$(MAKE) --no-print-directory checks
	@echo "make test: 3/7 the test build (sanitizers, warnings as errors) in $(BUILD_TEST)"
	$(MAKE) --no-print-directory test-build
	@echo "make test: 4/7 every Linux test: unit suites, end-to-end scenarios, the package"
	ctest --test-dir $(BUILD_TEST) --output-on-failure
	@echo "make test: 5/7 the threaded suites under ThreadSanitizer (make tsan)"
	$(MAKE) --no-print-directory tsan
	@echo "make test: 6/7 the Windows program and its tests under Wine (scripts/test-windows)"
	bash scripts/test-windows
	@echo "make test: 7/7 the commit built twice, the same bytes (make release-check)"
	$(MAKE) --no-print-directory release-check

# The fast inner loop: the checks, the test build and the unit suites in parallel, without the
# end-to-end scenarios, the package, the Windows build and the suites labelled "gigabytes"
# (the size ladders, which write and read gigabytes; make test runs them).
check:
	bash scripts/install-deps test
	$(MAKE) --no-print-directory checks
	$(MAKE) --no-print-directory test-build
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS) -E '^(e2e|package)[.]' -LE '^gigabytes$$'

checks:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
	python3 scripts/check-paths
	python3 scripts/check-layers
	python3 scripts/check-win-macros
	python3 scripts/check-manpages
	bash scripts/check-version
	bash scripts/check-commits

test-build:
	cmake -S . -B $(BUILD_TEST) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTARVOK_SANITIZE=ON -DTARVOK_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(BUILD_TEST)

# The threaded suites under ThreadSanitizer (setarch -R: its shadow memory wants the usual
# address layout, whatever the kernel's randomisation).
tsan:
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTARVOK_TSAN=ON -DTARVOK_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(BUILD_TSAN) --target $(TSAN_SUITES)
	for suite in $(TSAN_SUITES); do \
	  QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	    setarch -R $(BUILD_TSAN)/tests/$$suite --gtest_brief=1 \
	      --gtest_filter="$$(case $$suite in pack_tests) echo '$(TSAN_FILTER_pack_tests)';; *) echo '*';; esac)" || exit 1; \
	done

build:
	bash scripts/install-deps build
	cmake -S . -B $(BUILD_RELEASE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARVOK_TESTS=OFF -DTARVOK_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(BUILD_RELEASE)

demo: build
	bash scripts/install-deps demo
	bash scripts/demo

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run: no display here; make demo runs the program under Xvfb instead" >&2; exit 1; fi
	$(BUILD_RELEASE)/src/TarvokZIP

bench:
	bash scripts/install-deps bench
	cmake -S . -B $(BUILD_RELEASE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARVOK_TESTS=OFF -DTARVOK_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(BUILD_RELEASE)
	bash bench/run

package:
	bash scripts/install-deps package
	bash scripts/build-package

windows:
	bash scripts/install-deps windows
	bash scripts/build-windows

release-check:
	bash scripts/install-deps release
	bash scripts/release-check

clean:
	rm -rf build
