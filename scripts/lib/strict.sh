# shellcheck shell=bash
# Sourced first by every script: strict mode, and a command that fails says where and what on
# standard error before the script ends, instead of ending it without a word.
set -Eeuo pipefail
strict_failed() {
    local status=$?
    echo "${0##*/}: line ${BASH_LINENO[0]}: \`$BASH_COMMAND\` failed with status $status" >&2
    exit "$status"
}
trap strict_failed ERR
