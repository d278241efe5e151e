#!/bin/sh
# Builds and runs the benchmarks, with medians over five repetitions.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh -DOSCYLOSKOP_BENCH=ON
exec build/bin/oscyloskop_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
