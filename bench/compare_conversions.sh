#!/bin/sh
# Converts every export of the given folders with two refyears-convert
# executables and compares what they write (scopus.ris and convert-log.csv)
# byte for byte: a change to how references are taken apart and written must
# not move one byte of the output. An export that is refused alone (OpenAlex
# works name their cited works by ID) is converted with itself as the cited
# works' records, so that the references to the works it holds get their text.
#   sh bench/compare_conversions.sh OLD_CONVERT NEW_CONVERT EXPORT_DIR...
# Exits 1 when any file differs, or when one executable converts an export
# that the other refuses.
set -e
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
scratch=$(mktemp -d /tmp/refyears-conversions-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
status=0; compared=0; refused=0
convert() {  # convert BINARY FOLDER EXPORT: exit status of the conversion
  mkdir -p "$2"
  if (cd "$2" && "$1" "$3" > stdout 2> stderr); then return 0; fi
  rm -f "$2/scopus.ris" "$2/convert-log.csv"
  (cd "$2" && "$1" --cited "$3" "$3" > stdout 2> stderr)
}
for folder in "$@"; do
  for export_file in "$folder"/*; do
    [ -f "$export_file" ] || continue
    case "$export_file" in *.md) continue ;; esac
    export_file=$(realpath "$export_file")
    name=$(basename "$export_file")
    old_status=0; new_status=0
    convert "$old" "$scratch/$name/old" "$export_file" || old_status=$?
    convert "$new" "$scratch/$name/new" "$export_file" || new_status=$?
    if [ $old_status -ne $new_status ]; then
      echo "exit status differs: $name: $old_status then $new_status"; status=1
    elif [ $old_status -ne 0 ]; then
      refused=$((refused + 1))
    fi
    for file in scopus.ris convert-log.csv; do
      [ -e "$scratch/$name/old/$file" ] || [ -e "$scratch/$name/new/$file" ] || continue
      if ! cmp -s "$scratch/$name/old/$file" "$scratch/$name/new/$file"; then
        echo "differs or missing: $name: $file"; status=1
      fi
      compared=$((compared + 1))
    done
    rm -rf "${scratch:?}/$name"
  done
done
[ $status -eq 0 ] && echo "compare_conversions: $compared files identical ($refused exports refused by both)"
exit $status
