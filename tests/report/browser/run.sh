#!/bin/sh
# Makes a report from a real export (the years from 1950 on) and checks its
# page in headless Chromium.
#   sh run.sh REFYEARS REFYEARS_REPORT EXPORT SCREENSHOT.png [NARROW.png]
# The page is checked by check_page.mjs; node_modules come from
# scripts/install-deps.sh (npm ci with the browser download skipped).
set -e
refyears=$1 report=$2 export=$3 screenshot=$4 narrow=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "playwright-core is not installed in $here: run scripts/install-deps.sh" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refyears-page-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/face-spoofing"
cp "$export" "$scratch/face-spoofing/scopus.ris"
(cd "$scratch/face-spoofing" && printf "1950\r" | "$refyears" >/dev/null 2>&1 && "$report" --out report >/dev/null)
node "$here/check_page.mjs" "$scratch/face-spoofing/report" "$report" "$screenshot" $narrow
