#!/usr/bin/env bash
# Installs the Debian packages that Bakrun needs to build, run and test.
# Runs apt-get through sudo when not root; installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  # the format check lists the files git knows
  git
  clang libclang-rt-dev clang-format clang-tidy
  qt6-base-dev libgl-dev
  libzip-dev libdeflate-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  zip unzip python3 procps
  hyperfine
  p7zip-full linux-perf valgrind
  # validators of the installed desktop entry and AppStream metainfo (install tests)
  desktop-file-utils appstream
  # the package test runs lintian
  lintian
  # a real notification server on a private session bus and a virtual display (the
  # desktop notification's tests)
  dunst dbus-daemon dbus-bin xvfb
  # the desktop tests: a window manager to place the windows, the tools that measure
  # and press them, and the assistive-technology bus that pyatspi reads
  openbox x11-utils xdotool dbus at-spi2-core python3-pyatspi
  # the engine of the off-site copy, and the SFTP server of its tests
  rclone
  # libFuzzer and clang's sanitizers (scripts/fuzz.sh)
  libclang-rt-14-dev
  # a real X server for the tests of the session's window (tests/e2e)
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
