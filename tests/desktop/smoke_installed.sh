#!/usr/bin/env bash
# Starts the installed program as a user would and checks it from outside; see
# smoke_installed.py. Every location the program reads or writes is a fresh fixture folder:
# the temporary folder (start-up leaves one file there), the profile, cache, configuration and
# run-time folders. It gets an X display and a session bus of its own, and no network where the
# system allows a namespace without one. Run as root, it checks the program as root and then
# again as an unprivileged user of its own: the two open the new-version page differently.
# Usage: smoke_installed.sh [PROGRAM] WINDOW_MAPPED   (PROGRAM defaults to /usr/bin/sweepwise)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
[ $# -eq 1 ] && set -- /usr/bin/sweepwise "$1"
program=$1
mapped=$(realpath "$2")

root=$(mktemp -d /tmp/sweepwise-smoke-XXXXXX)
chmod 755 "$root"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$root/display" 2>"$root/x.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$root"' EXIT
for _ in $(seq 100); do
    [ -s "$root/display" ] && break
    sleep 0.1
done
[ -s "$root/display" ] || { cat "$root/x.log"; echo "FAIL: the X server did not start"; exit 1; }

no_network=()
offline=0
if unshare -n true 2>/dev/null; then
    no_network=(unshare -n)
    offline=1
fi

# check NAME [COMMAND...]: one run in fixture folders of its own, as COMMAND makes the user.
check() {
    local home=$root/$1
    shift
    mkdir -p "$home"/{tmp,home,cache,config,data,runtime}
    chmod 700 "$home/runtime"
    [ $# -eq 0 ] || chown -R nobody:nogroup "$home"
    "${no_network[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY=":$(cat "$root/display")" \
        HOME="$home/home" TMPDIR="$home/tmp" XDG_CACHE_HOME="$home/cache" \
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PYTHONDONTWRITEBYTECODE=1 \
        SWEEPWISE_SMOKE_OFFLINE=$offline "$@" \
        dbus-run-session -- /usr/bin/python3 "$here/smoke_installed.py" "$program" "$mapped"
}

check as-invoked
if [ "$(id -u)" -eq 0 ]; then
    echo "again as an unprivileged user:"
    check unprivileged setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all
fi
