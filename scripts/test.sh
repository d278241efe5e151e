#!/bin/sh
# Installs what is missing, builds, and runs every test: first the file readers' brief fuzz
# runs (built by clang in build-fuzz/, fuzz/README.md), then the rest, whose summary comes last.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh -DOSCYLOSKOP_TESTS=ON -DOSCYLOSKOP_BENCH=ON -DOSCYLOSKOP_WERROR=ON
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DOSCYLOSKOP_FUZZ=ON -DOSCYLOSKOP_WERROR=ON >/dev/null
cmake --build build-fuzz
status=0
ctest --test-dir build-fuzz --output-on-failure -j2 "$@" || status=$?
cd build
ctest --output-on-failure -j2 "$@" || status=$?
exit "$status"
