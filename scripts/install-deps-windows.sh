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

# wine32 comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get update
fi
exec "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
