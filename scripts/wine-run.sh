#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, headless, in a prefix of the build's own:
#   wine-run.sh STATE_DIR ARCH PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh STATE_DIR ARCH --setup    make a fresh prefix (and its fixture drives)
#   wine-run.sh STATE_DIR ARCH --end      end the prefix's server and wait for it
# ARCH is i686 (a 32-bit prefix, run by Wine's 32-bit loader) or x86_64 (a 64-bit one).
#
# The prefix's drives: C: as Wine makes it, D: a CD-ROM, F: and G: fixed drives on fixture
# folders (STATE_DIR/drives/f and g), and Z: (Wine's view of the host's root) marked as a
# network drive, so that no fixed drive of the prefix leads to the host's own files.
set -euo pipefail

state=$(realpath -m "$1") arch=$2
shift 2
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer, and no window: console programs need no display.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
case $arch in
    i686) export WINEARCH=win32 loader=/usr/lib/wine/wine ;;
    x86_64) export WINEARCH=win64 loader=/usr/lib/wine/wine64 ;;
    *) echo "wine-run.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
# The expected fixed drives, for the tests that check them.
export SWEEPWISE_FIXED_DRIVES='C:\ F:\ G:\'

end_server() {
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w
    fi
}

case ${1-} in
    --setup)
        end_server
        rm -rf "$WINEPREFIX" "$state/drives"
        mkdir -p "$state/drives/d" "$state/drives/f" "$state/drives/g"
        "$loader" wineboot --init
        wineserver -w
        ln -s "$state/drives/d" "$WINEPREFIX/dosdevices/d:"
        ln -s "$state/drives/f" "$WINEPREFIX/dosdevices/f:"
        ln -s "$state/drives/g" "$WINEPREFIX/dosdevices/g:"
        "$loader" reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null
        "$loader" reg add 'HKLM\Software\Wine\Drives' /v z: /d network /f >/dev/null
        # The drive types are read when the server starts: start it afresh, to stay a while
        # between the test programs rather than start again for each.
        wineserver -w
        wineserver -p30 </dev/null >/dev/null 2>&1
        # The first program of a server starts Wine's services, which live as long as the
        # server: they get no output of a test to hold open.
        "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1
        ;;
    --end)
        end_server
        ;;
    *)
        exec "$loader" "$@"
        ;;
esac
