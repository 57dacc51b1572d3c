# Cases of a shell suite, printed as GoogleTest prints them, so that scripts/test-all.sh counts them.
# Source this file (bash); CASE_PREFIX (optional) goes before every case's name.
#
#   begin <name>     starts a case            fail <text>   records a problem of the current case
#   finish           ends it: OK without problems, FAILED (with them) otherwise
#   skip <name> <reason>   records a case that cannot run here, with the reason
#   summary <label>  prints the totals of the cases (and the skipped and failed ones by name); returns 1
#                    when a case failed
# The caller may also read $passed and ${failures[@]} for a summary of its own.

passed=0
failures=()
skips=()
current=""
problems=()
begin() { current="${CASE_PREFIX:-}$1"; problems=(); echo "[ RUN      ] $current"; }
fail() { problems+=("$*"); }
finish() {
    if [[ ${#problems[@]} -eq 0 ]]; then
        echo "[       OK ] $current"
        passed=$((passed + 1))
    else
        printf '    %s\n' "${problems[@]}"
        echo "[  FAILED  ] $current"
        failures+=("$current")
    fi
}
skip() {
    echo "[  SKIPPED ] ${CASE_PREFIX:-}$1: $2"
    skips+=("${CASE_PREFIX:-}$1: $2")
}
summary() {
    echo "[==========] $1: $((passed + ${#failures[@]} + ${#skips[@]})) cases of its own"
    echo "[  PASSED  ] $passed tests."
    if [[ ${#skips[@]} -ne 0 ]]; then
        echo "[  SKIPPED ] ${#skips[@]} tests, listed below:"
        printf '[  SKIPPED ] %s\n' "${skips[@]}"
    fi
    if [[ ${#failures[@]} -ne 0 ]]; then
        echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
        printf '[  FAILED  ] %s\n' "${failures[@]}"
        return 1
    fi
}
