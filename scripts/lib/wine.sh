# Wine helpers for the test suites, the benchmarks and the demo. Source this file (bash); it sets no
# options of the caller's shell.
#
#   wine_new_prefix <build-dir> <prefix-dir>
#       Makes <prefix-dir> a fresh, ready Wine prefix and exports WINEPREFIX, HOME, WINEDEBUG, WINEARCH,
#       WINEDLLOVERRIDES and WINE_LOADER for it. The first call for a build folder boots a template prefix
#       in <build-dir>/wine/template (wineboot -i, then waits for the server; null graphics driver, no
#       audio) under a lock, so suites started at the same time boot it once; every call then copies the
#       template (about a second). Any old <prefix-dir> is removed first. Returns non-zero on failure.
#       VELMORA_WINEARCH=win32 makes a 32-bit Windows instead (its own template, wine/template-win32; the
#       32-bit loader runs every program), where 32-bit programs can run (wine_x86_unavailable).
#       VELMORA_WINE_VERSION (winxp, winxp64, win2k...) makes the prefix report that Windows version
#       (HKCU\Software\Wine "Version", read by every program as it starts; tests/wine/xp).
#
#   wine_run <seconds> <output-file> <program> [arguments...]
#       Runs a Windows program with the prefix's loader (WINE_LOADER: wine64, or the 32-bit loader in a
#       32-bit Windows) in the current WINEPREFIX, stdout and stderr to <output-file>, ended after
#       <seconds>. Returns the program's exit code (124 when the time ran out).
#
#   wine_cmd <seconds> <command> [arguments...]
#       Runs one of Wine's own programs (reg, regedit, regsvr32...) the same way, output to
#       $WINEPREFIX/wine-cmd.log.
#
#   wine_settle [seconds]
#       Waits for every program of the prefix to end (which also writes the registry files); fails, and
#       ends them, when some still run after <seconds> (default 60).
#
#   wine_end [seconds]
#       Ends the wineserver of the current WINEPREFIX: waits up to <seconds> (default 30) for its
#       programs to finish, then kills it. Call it when a run is done, also after a failure.
#
#   wine_find_binary <label> <build-dir> <file-name>
#       Prints the path of a built file anywhere below <build-dir> (prefixes left out); says
#       "<label>: <file-name> not built" and returns non-zero when there is none.
#
#   wine_prepare <label> <build-dir> <work-dir>
#       wine_new_prefix for <work-dir>/prefix; says "<label>: no Wine prefix" when that fails.
#
#   wine_install <folder> <file>...
#       Copies the files into C:\<folder> of the current prefix (programs that write their log beside
#       themselves, or load a library from their own folder, run from there).
#
#   wine_register <label> <log-file> <program>
#       Runs a COM server with /RegServer (at most 60 s), output to <log-file>; says which program
#       failed and returns non-zero when it does.
#
#   wine_gtest <label> <seconds> <output-file> <program> [GoogleTest arguments...]
#       Runs a GoogleTest program with --gtest_brief=1, ends the wineserver, prints the output (failures
#       and the summary) and returns the program's exit code.
#
#   wine_unix_pid <text>
#       Prints the Linux process id of a program of the current WINEPREFIX whose program name (the first
#       word of its command line: a Windows path for a Windows program) holds <text> (compared as plain
#       text), so that a wrapper such as timeout that names the program among its arguments is passed
#       over; returns non-zero when there is none.
#
#   wine_linux_figures <text>
#       Prints the Linux figures of that program (wine_unix_pid): "VmRSS N kB, RssAnon N kB, threads N,
#       fds N"; "not running" (and non-zero) when there is none. Wine gives no handle counts of another
#       process: these are what can be read of it.
#
#   wine_sample_at_marks <output-file> <pid> <figures-file> <label>=<text>...
#       While the process <pid> runs, watches <output-file> for new lines "mark: <name>" and for each
#       appends "<name> <label>: <figures>" for every program, then "<name> done", to <figures-file> (the
#       program waits for that line: tests/wine/support/Figures.h, MarkAndCollect).
#
#   wine_x86_unavailable
#       Says why 32-bit Windows programs cannot run here (no 32-bit Wine, no emulator registration, an
#       emulator too old for threads, the 32-bit loader does not start) and returns 0; returns 1, silently,
#       when they can.
#
# WINE64 and WINESERVER may be set to other binaries; the defaults are Debian's wine64 paths. WINE32 is
# the 32-bit loader (the wine32 package), which wine64 hands 32-bit programs to.

: "${WINE64:=/usr/lib/wine/wine64}"
: "${WINESERVER:=/usr/lib/wine/wineserver}"
: "${WINE32:=/usr/lib/wine/wine}"
# Where 32-bit programs run under user-mode emulation, every Wine start needs this reservation (a 64-bit
# prefix boots its 32-bit half too): unset, Wine cannot map its shared data; larger, each start takes a
# minute. Harmless where there is no emulation.
export QEMU_RESERVED_VA=0x81000000

# The kind of Windows the prefixes of this shell are: win64 (with its 32-bit half where 32-bit programs
# run) or win32.
_wine_arch() { [[ "${VELMORA_WINEARCH:-win64}" == win32 ]] && echo win32 || echo win64; }

_wine_export_env() {
    # $1: prefix dir
    export WINEPREFIX="$1"
    export HOME="$1.home"
    export WINEDEBUG=-all
    export WINEARCH="$(_wine_arch)"
    # wine64 refuses a 32-bit prefix; in a 64-bit one it hands 32-bit programs to the 32-bit loader itself.
    if [[ "$WINEARCH" == win32 ]]; then WINE_LOADER="$WINE32"; else WINE_LOADER="$WINE64"; fi
    export WINE_LOADER
    # No debugger: without a console Wine's never returns, and a crashed program (a server above all) would
    # wait in it until its step's time ran out. The test programs also print their own crash reports.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
    mkdir -p "$HOME"
}

_wine_boot_template() {
    # $1: template dir. Runs in a subshell so the caller's environment stays as it was.
    (
        local template="$1"
        rm -rf "$template" "$template.home"
        _wine_export_env "$template"
        # A 32-bit Windows boots under the emulator: every one of its programs is emulated.
        timeout 300 "$WINE_LOADER" wineboot -i >"$template.boot.log" 2>&1 || exit 1
        # wineboot returns before the prefix is ready.
        timeout 60 "$WINESERVER" -w || "$WINESERVER" -k
        local reg="$template.home/settings.reg"
        # Without a display, top-level windows need the null driver; no audio device either.
        printf '%s\r\n' 'REGEDIT4' '' \
            '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Graphics"="null"' '"Audio"=""' '' >"$reg"
        timeout 60 "$WINE_LOADER" regedit /S "$(winepath_of "$reg")" >>"$template.boot.log" 2>&1 || exit 1
        # The registry reaches the disk when the server ends.
        timeout 60 "$WINESERVER" -w || "$WINESERVER" -k
        grep -q '"Graphics"="null"' "$template/user.reg" || exit 1
        touch "$template.ready"
    )
}

# Unix path to the Z: drive path Wine sees (Z: is the Unix root in every prefix).
winepath_of() {
    local path
    path="$(readlink -f "$1")"
    printf 'Z:%s' "${path//\//\\}"
}

wine_new_prefix() {
    local build="$1" prefix="$2"
    if [[ -z "$build" || -z "$prefix" ]]; then
        echo "wine_new_prefix: usage: wine_new_prefix <build-dir> <prefix-dir>" >&2
        return 2
    fi
    mkdir -p "$build/wine" || return 1
    local template
    template="$(readlink -f "$build/wine")/template"
    [[ "$(_wine_arch)" == win32 ]] && template+=-win32
    (
        flock 9
        # A 64-bit template booted before the 32-bit half of Wine was installed has an empty syswow64,
        # where no 32-bit program starts: boot it again.
        if [[ "$(_wine_arch)" == win64 && -e "$template.ready" && -x "$WINE32" &&
            ! -e "$template/drive_c/windows/syswow64/kernel32.dll" ]]; then
            rm -f "$template.ready"
        fi
        if [[ ! -e "$template.ready" ]]; then
            echo "wine: booting a template prefix in $template" >&2
            _wine_boot_template "$template" || { echo "wine: template boot failed, see $template.boot.log" >&2; exit 1; }
        fi
    ) 9>"$template.lock" || return 1
    mkdir -p "$(dirname "$prefix")" || return 1
    prefix="$(readlink -f "$(dirname "$prefix")")/$(basename "$prefix")"
    rm -rf "$prefix" "$prefix.home"
    cp -a "$template" "$prefix" || return 1
    _wine_export_env "$prefix"
    if [[ -n "${VELMORA_WINE_VERSION:-}" ]]; then
        wine_cmd 120 reg add 'HKCU\Software\Wine' /v Version /d "$VELMORA_WINE_VERSION" /f || return 1
    fi
}

wine_run() {
    local seconds="$1" output="$2"
    shift 2
    timeout "$seconds" "${WINE_LOADER:-$WINE64}" "$@" >"$output" 2>&1
}

wine_cmd() {
    local seconds="$1"
    shift
    timeout "$seconds" "${WINE_LOADER:-$WINE64}" "$@" >>"$WINEPREFIX/wine-cmd.log" 2>&1
}

wine_settle() {
    timeout "${1:-60}" "$WINESERVER" -w && return 0
    "$WINESERVER" -k
    return 1
}

wine_end() {
    [[ -n "$WINEPREFIX" ]] || return 0
    wine_settle "${1:-30}" || true
}

wine_find_binary() {
    local label="$1" build="$2" name="$3" found
    found="$(find "$build" -name "$name" -not -path '*/wine/*' -print -quit 2>/dev/null)"
    [[ -n "$found" ]] || { echo "$label: $name not built in $build" >&2; return 1; }
    printf '%s' "$found"
}

wine_prepare() {
    local label="$1" build="$2" work="$3"
    wine_new_prefix "$build" "$work/prefix" || { echo "$label: no Wine prefix" >&2; return 1; }
}

wine_install() {
    local folder="$WINEPREFIX/drive_c/$1"
    shift
    mkdir -p "$folder" && cp "$@" "$folder/"
}

wine_register() {
    local label="$1" log="$2" program="$3"
    wine_run 60 "$log" "$program" /RegServer ||
        { echo "$label: $program /RegServer failed, see $log" >&2; return 1; }
}

wine_gtest() {
    local label="$1" seconds="$2" output="$3" program="$4" status
    shift 4
    wine_run "$seconds" "$output" "$program" --gtest_brief=1 "$@"
    status=$?
    wine_end 30
    # With --gtest_brief GoogleTest prints only failures and the summary; the output stays in the file.
    grep -v '^Running main()' "$output"
    [[ $status -eq 0 ]] || echo "$label: exit code $status; full output in $output" >&2
    return $status
}

wine_unix_pid() {
    local environ pid name
    # The processes of this prefix first (one pass over every environment), then their program names.
    for environ in $(grep -lzx "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        name=""
        IFS= read -r -d '' name <"/proc/$pid/cmdline" 2>/dev/null
        [[ "$name" == *"$1"* ]] || continue
        echo "$pid"
        return 0
    done
    return 1
}

wine_linux_figures() {
    local pid
    pid=$(wine_unix_pid "$1") || { echo "not running"; return 1; }
    local status="/proc/$pid/status"
    printf 'VmRSS %s kB, RssAnon %s kB, threads %s, fds %s\n' \
        "$(awk '$1 == "VmRSS:" { print $2 }' "$status" 2>/dev/null)" \
        "$(awk '$1 == "RssAnon:" { print $2 }' "$status" 2>/dev/null)" \
        "$(ls "/proc/$pid/task" 2>/dev/null | wc -l)" "$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)"
}

wine_sample_at_marks() {
    local output="$1" pid="$2" figures="$3" seen=0 marks name program
    shift 3
    while kill -0 "$pid" 2>/dev/null; do
        marks=$(tr -d '\r' <"$output" 2>/dev/null | grep -c '^mark:')
        while (( seen < marks )); do
            seen=$((seen + 1))
            name=$(tr -d '\r' <"$output" | grep '^mark:' | sed -n "${seen}p" | sed 's/^mark: *//')
            for program in "$@"; do
                echo "$name ${program%%=*}: $(wine_linux_figures "${program#*=}")" >>"$figures"
            done
            echo "$name done" >>"$figures"
        done
        sleep 0.2
    done
}

# The version of the emulator registered for 32-bit x86 programs, by its own answer: any file with the
# 32-bit ELF header's first bytes goes to it, and it answers QEMU_VERSION before it loads anything.
_wine_x86_emulator_version() {
    local probe
    probe="$(mktemp)" || return 1
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' >"$probe"
    chmod +x "$probe"
    QEMU_VERSION=1 timeout 10 "$probe" 2>/dev/null | sed -n '1s/^qemu-i386 version \([0-9.]*\).*/\1/p'
    rm -f "$probe"
}

wine_x86_unavailable() {
    local emulator=""
    [[ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]] && emulator="$(_wine_x86_emulator_version)"
    if [[ ! -x "$WINE32" ]]; then
        echo "no 32-bit Wine ($WINE32; Debian package wine32:i386, scripts/install-deps.sh)"
    elif [[ "$(uname -m)" == x86_64 && ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]] &&
        ! timeout 60 "$WINE32" --version >/dev/null 2>&1; then
        echo "this kernel runs no 32-bit programs and the emulator is not registered (binfmt_misc qemu-i386;" \
            "scripts/install-deps.sh as root)"
    elif [[ -n "$emulator" && "${emulator%%.*}" -lt 10 ]]; then
        # Threaded 32-bit programs crash under the older emulators (7.2 in Debian 12 itself).
        echo "the registered emulator is qemu-i386 $emulator, which crashes threaded 32-bit programs; version 10" \
            "or later comes from backports (scripts/install-deps.sh as root)"
    elif ! timeout 60 "$WINE32" --version >/dev/null 2>&1; then
        echo "the 32-bit Wine loader does not start ($WINE32 --version)"
    else
        return 1
    fi
    return 0
}
