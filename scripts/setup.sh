#!/usr/bin/env bash
# Installs what building and testing Brimlet needs on Debian 12, and nothing when it is all there:
# every name below is a real package that dpkg reports once installed (a virtual name never is,
# and would send every run to the package servers).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-serialport-dev libgl-dev
  libsodium-dev libfontconfig-dev libexpat1-dev
  # tests
  libgtest-dev libgmock-dev libmodbus-dev socat python3 poppler-utils xvfb xauth
  # the fuzz targets (tests/fuzz): clang with its libFuzzer runtime
  clang libclang-rt-14-dev
  # the report's Arial: a metric-compatible face, so that printed columns keep their widths
  fonts-liberation2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
