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
# The OpenAlex commands fetch from a stand-in of its API on 127.0.0.1 that
# answers with the real work objects of the free corpus: tests never reach
# the internet.
openalex_works="$src/../shared/corpus-free/openalex_api_works_2026.json"
if [ ! -f "$openalex_works" ]; then
  echo "README: $openalex_works is absent: the OpenAlex commands cannot be run" >&2
  exit 1
fi
python3 "$src/tests/fetch/openalex_server.py" --corpus "$openalex_works" \
  --port-file "$scratch/port" --log "$scratch/server.log" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
base_url="http://127.0.0.1:$(cat "$scratch/port")"
# `make test` is the suite this test is part of (CI runs it through .ci/run).
awk '/^```sh$/ { open = 1; next } /^```$/ { open = 0 } open' "$readme" |
  sed -e 's/^make test$/: make test runs this very test/' \
      -e "s|^refyears-fetch openalex \(.*\)$|refyears-fetch openalex \1 --base-url $base_url|" \
      > "$scratch/readme.sh"
grep -q -- "--base-url $base_url" "$scratch/readme.sh"
cd "$src"
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 HOME="$scratch/home" BUILD="$build" JOBS="${JOBS:-4}" sh -ex "$scratch/readme.sh"
# The first analysis ends at its report page.
test -s "$scratch/home/my-field/report/index.html"
test -s "$scratch/home/my-field/median.dbf"
test -s "$scratch/home/tree-rings/median.dbf"
echo "README: every command ran"
