#!/bin/sh
# Checks that every C++ file under src, tests and bench is formatted as
# .clang-format says; lists the files that are not and exits 1. Formatting
# them: clang-format -i FILE...
set -e
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
unformatted=""
for file in $(git ls-files 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' 'bench/*.cc' 'bench/*.h'); do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted="$unformatted $file"
done
if [ -n "$unformatted" ]; then
  echo "check-format: not formatted as .clang-format says:" >&2
  for file in $unformatted; do echo "  $file" >&2; done
  exit 1
fi
echo "check-format: all files formatted"
