#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Sweepwise need.
# Only missing packages are installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-webengine-dev libqt6svg6 libmount-dev libxcb1-dev
    # Flat hash tables for the index of the files that packages own.
    libabsl-dev
    libgtest-dev libgmock-dev
    # The page view's test makes a certificate of its own for a local HTTPS server.
    openssl
    xvfb xauth fonts-noto-cjk clang-format git
    # Packaging and checking the desktop integration: the validators, dpkg-shlibdeps (with
    # file, which CPack uses to find the programs), and the AT-SPI bus with its Python client.
    desktop-file-utils appstream dpkg-dev file
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0
    # The command line's manual page is checked with groff.
    groff-base
    # Fuzzing: clang with libFuzzer's runtime.
    clang libclang-rt-14-dev
)

exec "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
