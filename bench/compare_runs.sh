#!/bin/sh
# Runs two refyears executables on the same export, each in a folder of its
# own with the keys "\r", and compares every file they leave byte for byte.
#   sh bench/compare_runs.sh OLD_REFYEARS NEW_REFYEARS EXPORT [SCRATCH]
# Prints the files that differ and exits 1 when any does.
set -e
old=$(realpath "$1"); new=$(realpath "$2"); export_file=$(realpath "$3")
scratch=${4:-$(mktemp -d /tmp/refyears-compare-XXXXXX)}
mkdir -p "$scratch/old" "$scratch/new"
trap 'rm -rf "$scratch/old" "$scratch/new"' EXIT
for side in old new; do
  ln -sf "$export_file" "$scratch/$side/scopus.ris"
done
(cd "$scratch/old" && printf '\r' | "$old" > /dev/null)
(cd "$scratch/new" && printf '\r' | "$new" > /dev/null)
status=0
for file in "$scratch"/old/* "$scratch"/new/*; do
  name=$(basename "$file")
  if ! cmp -s "$scratch/old/$name" "$scratch/new/$name"; then
    echo "differs or missing: $name"; status=1
  fi
done
[ $status -eq 0 ] && echo "compare_runs: $(ls "$scratch/new" | wc -l) files identical"
exit $status
