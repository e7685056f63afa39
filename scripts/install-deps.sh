#!/bin/sh
# Installs the Debian packages refyears needs, when they are missing; uses
# sudo when not run as root.
#   sh scripts/install-deps.sh programs   what the programs need to build and run
#   sh scripts/install-deps.sh tests      that, and the test tools as well (a
#                                         headless browser, npm packages, the
#                                         table readers the tests compare with)
# Without an argument: tests (everything).
set -e
what="${1:-tests}"
case "$what" in
  programs | tests) ;;
  *)
    echo "usage: sh scripts/install-deps.sh [programs | tests]" >&2
    exit 2
    ;;
esac

# The compiler, the build tools and the libraries the programs link.
programs="cmake g++ make pkg-config libncurses-dev librsvg2-dev libcairo2-dev fonts-dejavu-core libutf8proc-dev libsimdjson-dev zlib1g-dev libcurl4-openssl-dev"
# The test framework, the readers and tools the tests run, the formatter CI
# checks with, the benchmarks' timer, and the browser of the page test.
tests="libgtest-dev clang-format python3 python3-dbfread python3-dbf libdbd-xbase-perl tmux groff-base time chromium"

packages="$programs"
[ "$what" = tests ] && packages="$packages $tests"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ "$what" = tests ]; then
  # node and npm for the report's browser test; a node that brings its own npm is kept.
  command -v node >/dev/null 2>&1 || missing="$missing nodejs"
  command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
[ "$what" = tests ] || exit 0
# The browser driver of the report's page test, without a browser download:
# the test drives the chromium installed above.
browser_test="$(dirname "$0")/../tests/report/browser"
if [ ! -d "$browser_test/node_modules/playwright-core" ]; then
  (cd "$browser_test" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
