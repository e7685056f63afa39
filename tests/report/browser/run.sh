#!/bin/sh
# Makes a report from a real export (the years from 1950 on) and checks its
# page in headless Chromium.
#   sh run.sh REFYEARS REFYEARS_REPORT EXPORT SCREENSHOT.png
# The page is checked by check_page.mjs; node_modules come from
# scripts/install-deps.sh (npm ci with the browser download skipped).
set -e
refyears=$1 report=$2 export=$3 screenshot=$4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "playwright-core is not installed in $here: run scripts/install-deps.sh" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refyears-page-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$export" "$scratch/scopus.ris"
(cd "$scratch" && printf '1950\r' | "$refyears" >/dev/null && "$report" --out report)
node "$here/check_page.mjs" "$scratch/report" "$screenshot"
