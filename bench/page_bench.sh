#!/bin/sh
# The report page at scale: scale_bench builds a run of PAPERS papers (about
# 40 references each; 250,000 papers give 10 million references), then the
# report is run on its tables by this build and by BASELINE (a refyears-report
# built from an earlier commit), ROUNDS times each, alternately, and the page
# this build wrote is opened in headless Chromium (bench/page_open.mjs: its
# time to open, its size and the JavaScript heap it holds). Prints Markdown.
#
#   sh bench/page_bench.sh BUILD_DIR BASELINE_REPORT [PAPERS] [ROUNDS]
#
# Needs about 30 GB of disk at 250,000 papers (the run's tables, the export,
# two reports); the scratch folder is removed at the end.
set -e
build=$(cd "$1" && pwd)
baseline=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
papers=${3:-250000}
rounds=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refyears-page-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && "$build/scale_bench" --no-cat --keep --repeat 1 --settle 0 "$papers" >/dev/null)
run=$scratch/scale-$papers
rm -f "$run/data.dbf" "$run/scopus.ris" "$run/scopus.txt" "$run/temp.dbf" "$run/temp.txt"

seconds() {  # PROGRAM OUT: the report's time and peak memory, "12.34 180000"
  (cd "$run" && /usr/bin/time -f '%e %M' "$1" --out "$2" 2>&1 >/dev/null | tail -1)
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
: >"$scratch/before" && : >"$scratch/after"
i=0
while [ $i -lt "$rounds" ]; do
  seconds "$baseline" before >>"$scratch/before"
  seconds "$build/refyears-report" after >>"$scratch/after"
  i=$((i + 1))
done
before=$(cut -d' ' -f1 "$scratch/before" | median)
after=$(cut -d' ' -f1 "$scratch/after" | median)
before_mem=$(cut -d' ' -f2 "$scratch/before" | median)
after_mem=$(cut -d' ' -f2 "$scratch/after" | median)
echo "| papers | report before | report now | now / before | memory before | memory now | load average |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
awk -v p="$papers" -v b="$before" -v a="$after" -v bm="$before_mem" -v am="$after_mem" \
    -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
    'BEGIN {printf "| %d | %.2f s | %.2f s | %.2f | %.1f MiB | %.1f MiB | %s |\n", p, b, a, a / b, bm / 1024, am / 1024, l}'
echo
node "$here/page_open.mjs" "$run/after" 3
