#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the terminal need and this
# machine lacks. Safe to run again: it installs only the missing packages.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qtbase5-dev-tools
    libtinyxml-dev libspdlog-dev
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    libqcustomplot-dev
    libquazip1-qt5-dev libfreexl-dev
    xvfb fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
