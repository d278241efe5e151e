#!/bin/sh
# Configures and builds into build/ (Release with debug info). Options after the script's name
# go to CMake: scripts/run.sh builds the program without its tests and benchmarks, whose
# packages only the test set-up installs.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build
