#!/usr/bin/env bash
# Completes a few command lines with the completion script and checks what it offers.
set -u
source "$1"
failures=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _sweepwise_cli
    if [ "${COMPREPLY[*]}" != "$want" ]; then
        echo "completing '$*': got '${COMPREPLY[*]}', want '$want'"
        failures=$((failures + 1))
    fi
}
expect "scan clean --help --version" sweepwise-cli ""
expect "--format --from" sweepwise-cli clean --f
expect "--format" sweepwise-cli scan --f
expect "tsv json" sweepwise-cli scan --format ""
expect "--yes" sweepwise-cli clean --y
exit $((failures > 0))
