#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need,
# when they are missing. Uses sudo when not run as root.
set -e
packages="cmake g++ make clang-format libgtest-dev libncurses-dev python3 python3-dbfread python3-dbf libdbd-xbase-perl tmux groff-base libutf8proc-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
