#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need,
# when they are missing. Uses sudo when not run as root.
set -e
packages="cmake g++ make clang-format libgtest-dev libncurses-dev python3 python3-dbfread python3-dbf libdbd-xbase-perl tmux groff-base pkg-config librsvg2-dev libcairo2-dev fonts-dejavu-core chromium time libutf8proc-dev zlib1g-dev libcurl4-openssl-dev libsimdjson-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# node and npm for the report's browser test; a node that brings its own npm is kept.
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
# The browser driver of the report's page test, without a browser download:
# the test drives the chromium installed above.
browser_test="$(dirname "$0")/../tests/report/browser"
if [ ! -d "$browser_test/node_modules/playwright-core" ]; then
  (cd "$browser_test" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
