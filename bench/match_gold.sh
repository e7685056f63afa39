#!/bin/sh
# The matcher scored on the hand-labelled works beside the corpus: per export
# and in all, pairwise F1, precision and recall over the texts of one cited
# year, and the share of each large work's citations its largest piece holds,
# for --match none, exact and variants, and for the published CRExplorer
# algorithm as the baseline (crexplorer_like.py, when python3 can read dBASE
# files through dbfread). Then the same on the labelled sets of tests/match/gold/.
#   sh bench/match_gold.sh [BUILD_DIR] [SHARED_DIR]
build=$(cd "${1:-build/release}" && pwd)
shared=$(cd "${2:-../shared}" && pwd)
gold="$shared/matching-gold"
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$gold/score.py" ]; then
  echo "match_gold: no labelled works at $gold" >&2
  exit 1
fi
score() {
  python3 "$gold/score.py" --report "$build/refyears-report" --run "$build/refyears" \
    --convert "$build/refyears-convert" --data "$shared/corpus-new" "$shared/corpus" \
    "$shared/corpus-free" "$@"
}
for set in "$gold/dev.csv" "$here"/tests/match/gold/*.csv; do
  [ -f "$set" ] || continue
  echo "== $(basename "$set")"
  for mode in none exact variants; do
    echo "-- --match $mode"
    score --gold "$set" --report-args "--match $mode"
  done
  if /usr/bin/python3 -c "import dbfread" 2>/dev/null; then
    echo "-- crexplorer_like.py"
    score --gold "$set" --cluster-cmd "/usr/bin/python3 $gold/crexplorer_like.py"
  fi
done
exit 0
