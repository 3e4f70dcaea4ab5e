#!/usr/bin/env bash
# Installs every Debian package that building and testing Rivok needs, and the
# locales the tests use. Safe to run again: apt-get skips what is present.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -E bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build pkg-config git ccache lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libssl-dev zlib1g-dev libicu-dev libasio-dev nlohmann-json3-dev libfmt-dev libexpat1-dev
  qt6-base-dev qt6-connectivity-dev libglm-dev
  qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-window xvfb fonts-dejavu-core
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev libx11-dev mesa-utils
  locales pngcheck python3 zip unzip
  python3-libtorrent
  libavahi-client-dev avahi-daemon avahi-utils dbus-daemon
)
# A Clang build (CXX=clang++) needs the compiler itself.
if [[ "${CXX:-}" == *clang* ]]; then
  packages+=(clang)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The number-text tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen
fi
