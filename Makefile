# Thin wrapper over CMake; every target installs what is missing first.
BUILD ?= build
TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: setup configure build run test clean

setup:
	@tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	./$(BUILD)/qwplayer

test: build
	cd $(BUILD) && ctest --output-on-failure -j4

clean:
	rm -rf $(BUILD)
