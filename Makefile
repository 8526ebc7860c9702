# Thin wrapper over CMake; every target installs what is missing first.
BUILD ?= build
TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: setup configure build run test test-sanitize fuzz bench package screenshot clean

setup:
	@tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# Started here, the folder list shows demo/: double-click it to list its media.
run: build
	./$(BUILD)/qwplayer

# Timings against the floor of each job, in an optimised build, on a virtual X server with the
# viewers it is compared with; prints one table at the end.
bench:
	@tools/setup.sh feh nsxiv xvfb xdotool libx11-dev libxext-dev libxtst-dev libbenchmark-dev fluidsynth \
		libgdk-pixbuf2.0-bin
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-bench
	xvfb-run -a -s '-screen 0 1920x1080x24' ./build-bench/bench/bench_player
	./build-bench/bench/bench_batch
	./build-bench/bench/bench_view
	xvfb-run -a -s '-screen 0 1920x1080x24' ./build-bench/bench/bench_gallery

package: build
	cd $(BUILD) && cpack -G DEB

# Redoes the README's screenshot under Xvfb.
screenshot: build
	tools/screenshot.sh $(BUILD)/qwplayer docs/screenshot.png

# The shared corpus of real files beside the repository, when it is there, widens the tests' sweep;
# QW_CORPUS=folder names another. Without it every test still runs on what the repository holds.
QW_CORPUS ?= $(abspath $(wildcard ../shared/corpus))
ifneq ($(QW_CORPUS),)
export QW_CORPUS
endif

test: build
	@echo "real files beyond the repository's: $(or $(QW_CORPUS),none)"
	cd $(BUILD) && ctest --output-on-failure -j4

test-sanitize:
	$(MAKE) test BUILD=build-sanitize TYPE=Debug CMAKE_FLAGS="-DQW_SANITIZE=ON"

# A longer fuzzing run: ten minutes for each target.
fuzz:
	tools/fuzz.sh 600

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench
