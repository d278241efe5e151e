#!/bin/sh
# Installs what is missing, builds, and starts the program on the simulated card in run/, a
# scratch folder of its own (the program reads bar.txt there and saves results there).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DOSCYLOSKOP_TESTS=OFF -DOSCYLOSKOP_BENCH=OFF
mkdir -p run
cp tryby_pracy.txt run/
cd run
exec ../build/bin/oscyloskop --simulate "$@"
