#!/usr/bin/env bash
# sweepwise-cli.exe end to end under Wine, in a fresh prefix of its own below the build folder:
#   windows_end_to_end.sh BUILD_DIR ARCH
# A scan of the prefix's temporary folders and of a fixture drive letter against the exact
# rows; then a clean of that drive where one file is held open by another Wine process, one is
# read-only and a folder link leads outside the drive: those stay, the rest goes.
set -euo pipefail

build=$(cd "$1" && pwd) arch=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
state=$build/wine-end-to-end
run=("$top/scripts/wine-run.sh" "$state" "$arch")
cli=$build/sweepwise-cli.exe
failures=0 passed=0

check() {  # name expected actual
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        failures=$((failures + 1))
        printf 'FAILED %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    fi
}

# The entries below the fixture drive and the folder outside it, as the host sees them.
snapshot() {
    {
        (cd "$drive" && find . -mindepth 1 -printf 'G/%P %s %y\n')
        (cd "$outside" && find . -mindepth 1 -printf 'outside/%P %s %y\n')
    } | sort
}

"${run[@]}" --setup >/dev/null 2>&1
holder=
cleanup() {
    [ -n "$holder" ] && { exec 3>&-; wait "$holder" || true; }
    "${run[@]}" --end
}
trap cleanup EXIT

# Where the prefix keeps the two temporary folders; they hold only what the fixture puts there.
windows_path() { "${run[@]}" cmd /c echo "$1" | tr -d '\r'; }
unix_path() { "${run[@]}" winepath -u "$1" | tr -d '\r'; }
temp=$(windows_path '%TEMP%')
temp=${temp%\\}
temp_unix=$(unix_path "$temp")
windows_temp_unix=$(unix_path 'C:\windows\Temp')
find "$temp_unix" "$windows_temp_unix" -mindepth 1 -delete
printf abc >"$temp_unix/a.tmp"
mkdir "$temp_unix/sub"
printf 12345 >"$temp_unix/sub/b.log"
: >"$temp_unix/empty.tmp"
printf 1234 >"$temp_unix/index.dat"
printf ab >"$windows_temp_unix/w.bak"

# Rows in walk order: a folder's files before its subfolders; backslashes come escaped.
esc=${temp//\\/\\\\}
expected=$(printf '%s\\\\a.tmp\t3\n%s\\\\sub\\\\b.log\t5\nC:\\\\windows\\\\Temp\\\\w.bak\t2' \
    "$esc" "$esc")
check "scan --temp" "$expected" "$("${run[@]}" "$cli" scan --temp 2>/dev/null)"

# The drive G: of the prefix is a fixture folder; "outside" is not below it.
drive=$state/drives/g
outside=$state/outside
mkdir -p "$outside" "$drive/sub"
printf 1 >"$drive/a.tmp"
printf 'not junk' >"$drive/keep.txt"
printf 12 >"$drive/sub/Thumbs.db"
printf 123 >"$drive/sub/x.TMP"
printf 1234 >"$outside/precious.tmp"
ln -s "$outside" "$drive/link"
expected=$(printf 'G:\\\\a.tmp\t1\nG:\\\\sub\\\\Thumbs.db\t2')
check "scan --drive" "$expected" "$("${run[@]}" "$cli" scan --drive 'G:\' 2>/dev/null | sort)"

printf 123 >"$drive/held.tmp"
printf 12 >"$drive/free.tmp"
printf 12345 >"$drive/ro.tmp"
chmod a-w "$drive/ro.tmp"  # Wine shows a file nobody may write to as read-only
fifo=$state/hold
rm -f "$fifo" && mkfifo "$fifo"
"${run[@]}" "$build/tests/sweepwise_hold_file.exe" open 'G:\held.tmp' <"$fifo" >"$state/held" &
holder=$!
exec 3>"$fifo"
for _ in $(seq 100); do [ -s "$state/held" ] && break; sleep 0.1; done
check "holder holds" y "$(cat "$state/held")"

before=$(snapshot)
set +e
not_removed=$("${run[@]}" "$cli" clean --drive 'G:\' --yes 2>/dev/null | sort)
code=$?
set -e
check "clean exit code" 1 "$code"
check "clean not removed" "$(printf 'G:\\\\held.tmp\tin-use\nG:\\\\ro.tmp\twrite-protected')" \
    "$not_removed"
check "clean removed exactly" "$(printf 'G/a.tmp 1 f\nG/free.tmp 2 f\nG/sub/Thumbs.db 2 f')" \
    "$(comm -23 <(echo "$before") <(snapshot))"

exec 3>&-
wait "$holder"
holder=
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
