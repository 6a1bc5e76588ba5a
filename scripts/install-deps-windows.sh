#!/usr/bin/env bash
# Installs the Debian packages that cross-building Sweepwise for Windows with MinGW-w64 and
# running its tests under Wine need. Only missing packages are installed.
set -euo pipefail

packages=(
    cmake ninja-build make
    # The posix thread model: std::thread and std::mutex come from winpthreads.
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
    # GoogleTest's sources, built for each target inside the cross build.
    googletest
    # wine32 runs the i686 programs, wine64 the x86_64 ones.
    wine wine64 wine32:i386
)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

updated=false
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get update
    updated=true
fi
echo "Installing: ${missing[*]}"
# A fresh machine may have stale or empty package lists: refresh them once and retry.
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    $updated && exit 1
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
