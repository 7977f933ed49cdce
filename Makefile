# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
TESTING := build/test
FUZZING := build/fuzz
DEMO := $(RELEASE)/demo
# A folder of ANSI pictures for the emulator's picture tests, fuzz seeds and
# benchmarks (make test QUILL_ART_DIR=/path): given to CMake only when set, so
# a build keeps the folder it was configured with.
ART := $(if $(QUILL_ART_DIR),-DQUILL_ART_DIR=$(abspath $(QUILL_ART_DIR)))

.PHONY: all demo run call test bench fuzz deb package-check differential clean

all:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF -DQUILL_BENCH=OFF
	cmake --build $(RELEASE) -j $(JOBS)

# The demo door directory: the wall picture and a sample caller's drop file
# (files already there are kept).
demo: all
	mkdir -p $(DEMO)
	cp -n share/qugrn.ans share/examples/DOOR.SYS $(DEMO)/ 2>/dev/null || true

# Builds the door and runs it in the demo door directory in local mode.
run: demo
	cd $(DEMO) && ../quilbord

# A call as the sample caller sees it: the door with the demo's DOOR.SYS and
# the caller on this terminal.
call: demo
	cd $(DEMO) && ../quilbord DOOR.SYS

# Builds everything with the sanitizers and runs every test, then the fuzz targets.
test:
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON $(ART)
	cmake --build $(TESTING) -j $(JOBS)
	status=0; (cd $(TESTING) && ctest --output-on-failure -j $(JOBS)) || status=$$?; \
	  sh tests/skipped.sh $(TESTING); exit $$status
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory package-check

# The libFuzzer targets, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and run side by side for a bounded time each. Where clang (or
# its libFuzzer) is missing they are skipped with a message, not failed.
fuzz:
	@mkdir -p $(FUZZING)
	@if ! command -v clang++ >/dev/null 2>&1; then \
	  echo "fuzz: clang++ not found, the fuzz targets are skipped"; \
	elif ! CXX=clang++ cmake -S . -B $(FUZZING) -DCMAKE_BUILD_TYPE=Debug -DQUILL_FUZZ=ON $(ART) \
	         -DQUILL_BENCH=OFF >$(FUZZING)/configure.log 2>&1; then \
	  echo "fuzz: no build with clang++ here (see $(FUZZING)/configure.log), the fuzz targets are skipped"; \
	else \
	  grep -i "fuzz targets" $(FUZZING)/configure.log || true; \
	  cmake --build $(FUZZING) -j $(JOBS) --target fuzz_targets && \
	  cd $(FUZZING) && ctest --output-on-failure -L fuzz --no-tests=ignore -j $(JOBS); \
	fi

# Two builds side by side on the same calls (every drop-file type and
# emulation on every line, the edge keys at each prompt, the pictures, quconf
# sessions, the sysop's commands): make differential REFERENCE=/path/to/build
# [CANDIDATE=/path/to/build], the candidate by default this tree's release
# build. The pictures come from QUILL_ART_DIR; DIFF_JOBS calls run at a time.
# Prints every difference and fails on one.
CANDIDATE ?= $(RELEASE)
DIFF_JOBS ?= 4
differential:
	@test -n "$(REFERENCE)" || { echo "usage: make differential REFERENCE=/path/to/build [CANDIDATE=/path/to/build]"; exit 2; }
	$(if $(filter $(RELEASE),$(CANDIDATE)),$(MAKE) --no-print-directory all JOBS=$(JOBS))
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON $(ART)
	cmake --build $(TESTING) -j $(JOBS) --target quill_differential
	$(TESTING)/tests/differential/quill_differential --reference $(REFERENCE) --candidate $(CANDIDATE) \
	  --jobs $(DIFF_JOBS) $(if $(QUILL_ART_DIR),--art $(abspath $(QUILL_ART_DIR)))

bench: all
	cmake -S . -B $(RELEASE) -DQUILL_BENCH=ON $(ART)
	cmake --build $(RELEASE) -j $(JOBS)
	for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The Debian package of the release build: build/release/quillboard_<version>_<arch>.deb.
deb: all
	cd $(RELEASE) && cpack -G DEB
	@ls $(RELEASE)/quillboard_*.deb

# The package as a Debian user gets it: lintian's verdict (where lintian is
# installed), its files, and a call with the door unpacked from it; with
# QUILL_INSTALL_CHECK=1, as root, also installed with dpkg and removed again.
package-check:
	@if ! command -v cpack >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then \
	  echo "package-check: no cpack or dpkg-shlibdeps (dpkg-dev) here, the package is not built or checked"; \
	else \
	  mkdir -p $(RELEASE) && $(MAKE) --no-print-directory deb >$(RELEASE)/package.log 2>&1 || { cat $(RELEASE)/package.log; exit 1; }; \
	  sh tests/install/package.sh $(RELEASE)/quillboard_*.deb; \
	fi

clean:
	rm -rf build
