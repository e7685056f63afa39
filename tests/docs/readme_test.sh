#!/bin/sh
# Runs every command the README shows, in order, as a reader would: the
# fenced blocks marked `sh`, with HOME a scratch folder (the sample export
# standing in ~/Downloads as the reader's own) and the build in BUILD_DIR.
#   sh tests/docs/readme_test.sh SOURCE_DIR BUILD_DIR
# A fenced block of another kind fails the test: the README shows no command
# that is not run here, but for `make test`, the suite this test is part of.
set -e
src=$(cd "$1" && pwd)
build=$2
readme="$src/README.md"
unmarked=$(awk '/^```/ { if (open) { open = 0 } else { open = 1; if ($0 != "```sh" && $0 != "```text") print NR } }' "$readme")
if [ -n "$unmarked" ]; then
  echo "README.md: a fenced block that is neither sh nor text at line(s): $unmarked" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refyears-readme-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/Downloads"
cp "$src/examples/sample-scopus.csv" "$scratch/home/Downloads/scopus.csv"
# `make test` is the suite this test is part of (CI runs it through .ci/run).
awk '/^```sh$/ { open = 1; next } /^```$/ { open = 0 } open' "$readme" |
  sed 's/^make test$/: make test runs this very test/' > "$scratch/readme.sh"
cd "$src"
HOME="$scratch/home" BUILD="$build" JOBS="${JOBS:-4}" sh -ex "$scratch/readme.sh"
# The first analysis ends at its report page.
test -s "$scratch/home/my-field/report/index.html"
test -s "$scratch/home/my-field/median.dbf"
echo "README: every command ran"
