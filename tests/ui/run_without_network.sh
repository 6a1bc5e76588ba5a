#!/bin/sh
# Runs a test on an X display of its own and, where the system allows it, in a network
# namespace without any network, so that no page can ever load. Run as root, it drops to a
# user of its own first: the web engine is to run unprivileged, with its sandbox on.
set -u
screen="-screen 0 1280x1024x24"
no_network=
if unshare -n true 2>/dev/null; then
    no_network="unshare -n"
fi
if [ "$(id -u)" -ne 0 ]; then
    exec $no_network xvfb-run -a -s "$screen" "$@"
fi
home=$(mktemp -d /tmp/sweepwise-unprivileged-XXXXXX) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir "$home/runtime" && chmod 700 "$home/runtime" && chown -R nobody:nogroup "$home" || exit 1
$no_network env -u QTWEBENGINE_DISABLE_SANDBOX -u QTWEBENGINE_CHROMIUM_FLAGS \
    HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home/runtime" USER=nobody LOGNAME=nobody \
    setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
    xvfb-run -a -s "$screen" "$@"
