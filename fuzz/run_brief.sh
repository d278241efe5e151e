#!/bin/sh
# A brief fuzzing run for ctest: one target, a fixed number of inputs from a fixed seed, over
# its seed folders. It fails on any crash, leak, sanitizer report or escaped exception, never
# on how long it took. New inputs go to WORK_DIR (emptied first), never into the seed folders.
# Usage: run_brief.sh TARGET WORK_DIR RUNS SEED_DIR...
set -eu
target=$1
work=$2
runs=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus"
# Undefined behaviour stops the run (the targets are also built not to recover from it).
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export UBSAN_OPTIONS
# An input takes milliseconds: one still running after 300 s is a hang, reported with the input
# saved before ctest's own limit ends the run without it.
exec "$target" -runs="$runs" -seed=1 -timeout=300 -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" "$@"
