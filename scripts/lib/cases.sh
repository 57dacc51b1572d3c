# Cases of a shell suite, printed as GoogleTest prints them, so that scripts/test-all.sh counts them.
# Source this file (bash); CASE_PREFIX (optional) goes before every case's name.
#
#   begin <name>     starts a case            fail <text>   records a problem of the current case
#   finish           ends it: OK without problems, FAILED (with them) otherwise
# The caller reads $passed and ${failures[@]} for its summary.

passed=0
failures=()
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
