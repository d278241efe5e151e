#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh -DOSCYLOSKOP_TESTS=ON -DOSCYLOSKOP_BENCH=ON -DOSCYLOSKOP_WERROR=ON
cd build
ctest --output-on-failure -j2 "$@"
