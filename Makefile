# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
TESTING := build/test
DEMO := $(RELEASE)/demo

.PHONY: all run test bench fuzz clean

all:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

# Builds the door, prepares a demo door directory and runs it there in local mode.
run: all
	mkdir -p $(DEMO)
	cp -n share/qugrn.ans $(DEMO)/ 2>/dev/null || true
	cd $(DEMO) && ../quilbord

# Builds everything with the sanitizers and runs every test.
test:
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

bench: all
	cmake -S . -B $(RELEASE) -DQUILL_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)
	for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
