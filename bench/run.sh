#!/bin/sh
# Runs every benchmark of bench/ in a scratch folder and prints their figures.
#   sh bench/run.sh BUILD_DIR
set -e
build=$(cd "${1:-build/release}" && pwd)
scratch=$(mktemp -d /tmp/refyears-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for bench in "$build"/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  (cd "$scratch" && "$bench")
  rm -rf "${scratch:?}"/*
done
