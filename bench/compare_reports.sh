#!/bin/sh
# Runs one refyears on every export of the given folders (keys "\r"; exports
# that are not classic RIS go through refyears-convert first), then two
# refyears-report executables on each run's tables, and compares every file
# of the two report folders byte for byte (index.html included): a change
# meant to make the report or the matcher faster must not move one byte.
#   sh bench/compare_reports.sh BUILD OLD_REPORT NEW_REPORT EXPORT_DIR...
# BUILD holds refyears and refyears-convert; MATCH sets the --match mode
# (default variants); FILES names the files to compare instead of all (for
# example FILES="work_members.csv cited_works.csv", how references were
# grouped into works); PAGE_ASSETS=changed compares index.html without its
# style sheet, its script and the script's hash (for a change to the page's
# look or script, which leaves its data as it was). Exits 1 when any file
# differs or is missing.
set -e
# index.html with its style sheet, script and the script's hash left out.
page_data() {
  python3 -c 'import re, sys
s = open(sys.argv[1], encoding="utf-8").read()
s = re.sub(r"<style>.*?</style>", "", s, flags=re.S)
s = re.sub(r"script-src [^;]*;", "", s)
s = re.sub(r"<script>.*?</script>", "", s, flags=re.S)
sys.stdout.write(s)' "$1"
}
build=$(realpath "$1"); old=$(realpath "$2"); new=$(realpath "$3"); shift 3
mode=${MATCH:-variants}
scratch=$(mktemp -d /tmp/refyears-reports-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
status=0; compared=0; exports=0
for folder in "$@"; do
  for export_file in "$folder"/*.ris "$folder"/*.csv "$folder"/*.txt; do
    [ -f "$export_file" ] || continue
    export_file=$(realpath "$export_file")
    name=$(basename "$export_file")
    dir="$scratch/$name"
    mkdir -p "$dir"
    case "$name" in
      *.ris) ln -sf "$export_file" "$dir/scopus.ris" ;;
      *) (cd "$dir" && "$build/refyears-convert" "$export_file" > /dev/null 2>&1) || true ;;
    esac
    [ -f "$dir/scopus.ris" ] || { rm -rf "$dir"; continue; }
    exports=$((exports + 1))
    (cd "$dir" && printf '\r' | "$build/refyears" > /dev/null 2>&1) || true
    (cd "$dir" && "$old" --match "$mode" --out old > /dev/null 2>&1) || true
    (cd "$dir" && "$new" --match "$mode" --out new > /dev/null 2>&1) || true
    files=${FILES:-$( (ls "$dir/old"; ls "$dir/new") 2>/dev/null | sort -u)}
    for file in $files; do
      [ -e "$dir/old/$file" ] || [ -e "$dir/new/$file" ] || continue
      if [ "$file" = index.html ] && [ "${PAGE_ASSETS:-}" = changed ] &&
         [ -e "$dir/old/$file" ] && [ -e "$dir/new/$file" ]; then
        if [ "$(page_data "$dir/old/$file")" != "$(page_data "$dir/new/$file")" ]; then
          echo "differs: $name: index.html (its data)"; status=1
        fi
      elif ! cmp -s "$dir/old/$file" "$dir/new/$file"; then
        echo "differs or missing: $name: $file"; status=1
      fi
      compared=$((compared + 1))
    done
    rm -rf "$dir"
  done
done
[ $status -eq 0 ] && echo "compare_reports: $compared files of $exports exports identical (--match $mode)"
exit $status
