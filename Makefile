# make run  - install packages, build, start the game
# make test - install packages, build with sanitizers, run every test
JOBS ?= $(shell nproc)

.PHONY: deps run test release debug bench fuzz clean

deps:
	bash scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

run: release
	./build/release/tools/corvane/corvane --content build/release/content $(ARGS)

test: debug
	ctest --preset debug -j $(JOBS)

bench: release
	./build/release/bench/corvane-bench

clean:
	rm -rf build
