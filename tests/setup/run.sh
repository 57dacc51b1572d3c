#!/usr/bin/env bash
# install-deps's decisions on each kind of machine, with the commands it calls replaced by recording
# stand-ins (tests/setup/stand-ins: apt-get, dpkg, dpkg-query, mount, mountpoint, the emulator, tee's writes
# into binfmt_misc and the kernel starting a 32-bit program) and its places (apt's folder, os-release, binfmt_misc) moved into a temporary
# folder. Nothing on this machine is read or changed. Each case checks the calls in their order, what the
# run changed, the exit code and the message, and that a second run changes nothing.
# Usage: tests/setup/run.sh [install-deps script (default: scripts/install-deps.sh)]
set -uo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
script="$(realpath "${1:-scripts/install-deps.sh}")"
stand_ins="$repo/tests/setup/stand-ins"
CASE_PREFIX="InstallDeps."
source scripts/lib/cases.sh

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The machine's package set as the script lists it (a machine "with the build packages" has these).
mapfile -t build_packages < <(sed -n '/^packages=(/,/^)/p' "$script" | sed '1d;$d' | tr ' ' '\n' | grep .)

archive=http://mirror.test/debian
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
old_emulator=7.2+dfsg-7+deb12u13
new_emulator=10.0.2+ds-2~bpo12+1

# Cases: name | machine | exit code | calls, in order | files changed | the kernel runs afterwards | message.
# The machine, in words:
#   lists=none|old|fresh   apt's lists: never read, read on another day (installs get 404), read today
#   arch                   the i386 architecture is added          packages   the build packages are installed
#   qemu=7.2|10            the emulator's packages at that version entry, pin   the backports entry, its pin
#   mounted                binfmt_misc is mounted                  reg=7.2|10  an entry holding that emulator
#   oneline                the Debian entry is a one-line sources.list entry (default: a deb822 file)
#   no-debian              only a third-party entry in apt's sources
#   keep                   VELMORA_KEEP_REGISTRATION=1 (in a chroot)
#   refuse-update, refuse-install=<package>, refuse-mount, refuse-register
# Calls: arch (dpkg --add-architecture), update, install (from the default suites), install@<suite>, mount,
# unregister (-1 written to the entry), register. Files: entry (the backports entry), pin.
cases=(
    "new machine, no package lists | lists=none | 0 | arch update install update install@bookworm-backports mount register | entry pin | 10 |"
    "lists of another day, one-line sources | lists=old oneline | 0 | arch update install update install@bookworm-backports mount register | entry pin | 10 |"
    "build packages but no emulator | lists=old arch packages mounted | 0 | update install@bookworm-backports register | entry pin | 10 |"
    "entry and pin left by an earlier failed run | lists=fresh arch packages entry pin mounted | 0 | update install@bookworm-backports register | - | 10 |"
    "Debian's own emulator installed and registered | lists=old arch packages qemu=7.2 mounted reg=7.2 | 0 | update install@bookworm-backports unregister register | entry pin | 10 |"
    "emulator upgraded, the older one still registered | lists=old arch packages qemu=10 entry pin mounted reg=7.2 | 0 | unregister register | - | 10 |"
    "everything in place | lists=old arch packages qemu=10 entry pin mounted reg=10 | 0 | - | - | 10 |"
    "everything in place, not registered after a reboot | lists=old arch packages qemu=10 entry pin | 0 | mount register | - | 10 |"
    "chroot, the host registered the same emulator | lists=none arch packages qemu=10 entry pin mounted reg=10 keep | 0 | - | - | 10 |"
    "chroot without binfmt_misc mounted, the host registered the same emulator | lists=none arch packages qemu=10 entry pin reg=10 keep | 0 | mount | - | 10 |"
    "chroot, the host registered another emulator | lists=none arch packages qemu=10 entry pin mounted reg=7.2 keep | 0 | - | - | 7.2 | left in place: the registration of another emulator"
    "no Debian entry for the release | lists=old arch packages no-debian mounted | 1 | - | - | none | no Debian entry for 'bookworm'"
    "install refused | lists=old refuse-install=nsis | 1 | arch update install | - | none | stage 1/3 (the packages) failed: apt-get install"
    "package lists cannot be read | lists=old arch packages refuse-update | 1 | update | entry pin | none | stage 2/3 (the emulator from backports) failed: apt-get update"
    "registration refused | lists=old arch packages qemu=10 entry pin mounted refuse-register | 0 | - | - | none | cannot register the 32-bit x86 emulator"
    "binfmt_misc cannot be mounted | lists=old arch packages qemu=10 entry pin refuse-mount | 0 | mount | - | none | cannot mount binfmt_misc"
)

# make_machine <folder> <words>: the fixture machine.
make_machine() {
    local m="$1" word
    shift
    mkdir -p "$m/state/installed" "$m/apt/sources.list.d" "$m/apt/preferences.d" "$m/binfmt" "$m/usr/bin"
    : >"$m/state/calls"
    : >"$m/state/foreign-archs"
    printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nVERSION_ID="12"\nVERSION_CODENAME=bookworm\nID=debian\n' >"$m/os-release"
    printf 'Types: deb\nURIs: https://vendor.test/apt\nSuites: stable\nComponents: main\n' >"$m/apt/sources.list.d/vendor.sources"
    if [[ " $* " == *" no-debian "* ]]; then
        :
    elif [[ " $* " == *" oneline "* ]]; then
        printf '# main archive\ndeb [arch=amd64 signed-by=%s] %s bookworm main\ndeb %s bookworm-updates main\n' \
            "$keyring" "$archive" "$archive" >"$m/apt/sources.list"
    else
        printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n' \
            "$archive" "$keyring" >"$m/apt/sources.list.d/debian.sources"
    fi
    for word in "$@"; do
        case "$word" in
        lists=*)
            echo "${word#lists=}" >"$m/state/lists"
            printf 'bookworm\nbookworm-updates\nstable\n' >"$m/state/lists-suites"
            printf 'amd64\n' >"$m/state/lists-archs"
            ;;
        arch)
            echo i386 >"$m/state/foreign-archs"
            echo i386 >>"$m/state/lists-archs"
            ;;
        packages) for p in "${build_packages[@]}"; do echo 1.0 >"$m/state/installed/$p"; done ;;
        qemu=*)
            local version=$old_emulator
            [ "${word#qemu=}" = 10 ] && version=$new_emulator
            for p in qemu-user qemu-user-static qemu-user-binfmt; do echo "1:$version" >"$m/state/installed/$p"; done
            "$stand_ins/make-emulator" "$m/usr/bin/qemu-i386" "$version"
            ;;
        entry) printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\n' "$archive" \
            >"$m/apt/sources.list.d/velmora-backports.sources" ;;
        pin) printf '%s\n' '# Written by Velmora'"'"'s scripts/install-deps.sh: only the user-mode emulator from backports.' \
            'Package: *' 'Pin: release n=bookworm-backports' 'Pin-Priority: -1' '' \
            'Package: qemu-user qemu-user-static qemu-user-binfmt' 'Pin: release n=bookworm-backports' 'Pin-Priority: 500' \
            >"$m/apt/preferences.d/velmora-backports" ;;
        mounted) touch "$m/state/binfmt-mounted" ;;
        reg=*)
            # Seen in binfmt_misc once it is mounted (at once with "mounted", which comes first).
            printf 'enabled\ninterpreter %s\nflags: F\n' "$m/usr/bin/qemu-i386" >"$m/state/kernel-entry"
            [ ! -e "$m/state/binfmt-mounted" ] || cp "$m/state/kernel-entry" "$m/binfmt/qemu-i386"
            local held=$old_emulator
            [ "${word#reg=}" = 10 ] && held=$new_emulator
            echo "qemu-i386 version ${held%%+*} (Debian 1:$held)" >"$m/state/kernel-holds"
            ;;
        refuse-install=*) echo "${word#refuse-install=}" >"$m/state/refuse-install" ;;
        refuse-update | refuse-mount | refuse-register) touch "$m/state/$word" ;;
        keep | oneline | no-debian) ;;
        *) fail "the fixture knows no word '$word'" ;;
        esac
    done
}

# The files a run can change, to compare before and after it.
entry_file=apt/sources.list.d/velmora-backports.sources
pin_file=apt/preferences.d/velmora-backports
contents() { [ -f "$1" ] && printf '%s' "$(<"$1")"; }

# run_script <folder> <words>: runs the script against the machine; output in the folder.
run_script() {
    local m="$1"
    shift
    : >"$m/state/calls"
    entry_before="$(contents "$m/$entry_file")"
    pin_before="$(contents "$m/$pin_file")"
    env PATH="$stand_ins:/usr/sbin:/usr/bin:/sbin:/bin" STANDIN_STATE="$m/state" STANDIN_DIR="$stand_ins" \
        VELMORA_APT_DIR="$m/apt" VELMORA_OS_RELEASE="$m/os-release" VELMORA_EMULATOR="$m/usr/bin/qemu-i386" \
        VELMORA_BINFMT_DIR="$m/binfmt" VELMORA_BINFMT_PROBE="$stand_ins/kernel-probe" \
        VELMORA_KEEP_REGISTRATION="$([[ " $* " == *" keep "* ]] && echo 1)" \
        timeout 60 bash "$script" >"$m/stdout" 2>"$m/stderr"
    echo $? >"$m/exit"
}

# The calls of the last run, in words.
calls_summary() {
    local line out=()
    while read -r line; do
        case "$line" in
        "dpkg --add-architecture i386") out+=(arch) ;;
        apt-get*" update"*) out+=(update) ;;
        apt-get*" install "*)
            if [[ "$line" =~ /([a-z0-9-]+)( |$) ]]; then out+=("install@${BASH_REMATCH[1]}"); else out+=(install); fi
            ;;
        "mount "*) out+=(mount) ;;
        "binfmt unregister"*) out+=(unregister) ;;
        "binfmt register"*) out+=(register) ;;
        "= read:"*) ;;
        *) out+=("?$line") ;;
        esac
    done <"$1/state/calls"
    echo "${out[*]:--}"
}

# The files the last run changed, in words.
changes_summary() {
    local m="$1" out=()
    [ "$(contents "$m/$entry_file")" = "$entry_before" ] || out+=(entry)
    [ "$(contents "$m/$pin_file")" = "$pin_before" ] || out+=(pin)
    echo "${out[*]:--}"
}

# What the kernel would run for a 32-bit program now: 10, 7.2 or none.
kernel_runs() {
    local answer
    answer="$(VELMORA_BINFMT_DIR="$1/binfmt" STANDIN_STATE="$1/state" "$stand_ins/kernel-probe" probe 2>/dev/null)"
    case "$answer" in
    *"$new_emulator"*) echo 10 ;;
    *"$old_emulator"*) echo 7.2 ;;
    "") echo none ;;
    *) echo "?$answer" ;;
    esac
}

# Every install from a suite comes after an update that read that suite, and every install after an
# update of this run (the lists may be of another day).
check_update_order() {
    local line read_suites="" updated=""
    while read -r line; do
        case "$line" in
        "= read: "*) read_suites=" ${line#= read: } " updated=1 ;;
        apt-get*" install "*)
            [ -n "$updated" ] || fail "installed before any update of this run: $line"
            if [[ "$line" =~ /([a-z0-9-]+)( |$) ]] && [[ "$read_suites" != *" ${BASH_REMATCH[1]} "* ]]; then
                fail "installed from ${BASH_REMATCH[1]} before an update that read it: $line"
            fi
            ;;
        esac
    done <"$1/state/calls"
}

# check_set_up <folder> <changes>: after a run that set the machine up: every package, the emulator from
# backports, the entry (when the run wrote it) made from the machine's own archive and keyring.
check_set_up() {
    local m="$1" p
    for p in "${build_packages[@]}"; do
        [ -f "$m/state/installed/$p" ] || fail "not installed: $p"
    done
    for p in qemu-user qemu-user-static qemu-user-binfmt; do
        [ "$(cat "$m/state/installed/$p" 2>/dev/null)" = "1:$new_emulator" ] ||
            fail "$p is not the emulator from backports: $(cat "$m/state/installed/$p" 2>/dev/null || echo missing)"
    done
    local entry="$m/apt/sources.list.d/velmora-backports.sources"
    grep -qx "URIs: $archive" "$entry" || fail "the backports entry is not from the machine's archive: $(<"$entry")"
    if [[ " $2 " == *" entry "* ]]; then
        grep -qx "Signed-By: $keyring" "$entry" || fail "the backports entry lacks the archive's keyring: $(<"$entry")"
    fi
}

show_output() { sed 's/^/      | /' "$1/stdout" "$1/stderr"; }

for row in "${cases[@]}"; do
    IFS='|' read -r name words want_exit want_calls want_changes want_runs want_message <<<"$row"
    # Each field without the blanks around it.
    for field in name want_exit want_calls want_changes want_runs want_message; do
        read -r "$field" <<<"${!field}"
    done
    read -ra words <<<"$words"
    id="${name//[^A-Za-z0-9]/_}"
    while [[ "$id" == *__* ]]; do id="${id//__/_}"; done
    begin "$id"
    m="$scratch/$id"
    make_machine "$m" "${words[@]}"
    run_script "$m" "${words[@]}"

    [ "$(<"$m/exit")" = "$want_exit" ] || fail "exit $(<"$m/exit"), expected $want_exit"
    got="$(calls_summary "$m")"
    [ "$got" = "$want_calls" ] || fail "calls: $got; expected: $want_calls"
    changes="$(changes_summary "$m")"
    [ "$changes" = "$want_changes" ] || fail "changes: $changes; expected: $want_changes"
    got="$(kernel_runs "$m")"
    [ "$got" = "$want_runs" ] || fail "32-bit programs run under: $got; expected: $want_runs"
    check_update_order "$m"
    if [ -n "$want_message" ]; then
        grep -qF -- "$want_message" "$m/stdout" "$m/stderr" || fail "no message '$want_message'"
    elif [ -s "$m/stderr" ]; then
        fail "a warning where none is due: $(<"$m/stderr")"
    fi
    if [ "$want_exit" != 0 ]; then
        grep -q '^   Try: ' "$m/stderr" || fail "no sentence of what to try"
    fi
    if [ "$want_exit" = 0 ] && [[ " ${words[*]} " != *" refuse-"* ]]; then
        check_set_up "$m" "$changes"
        run_script "$m" "${words[@]}"
        [ "$(<"$m/exit")" = 0 ] || fail "second run: exit $(<"$m/exit")"
        got="$(calls_summary "$m") / $(changes_summary "$m")"
        [ "$got" = "- / -" ] || fail "second run changed: $got"
    fi
    [ ${#problems[@]} -eq 0 ] || show_output "$m"
    finish
done

echo "[  PASSED  ] $passed tests."
if [ ${#failures[@]} -ne 0 ]; then
    echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
    printf '[  FAILED  ] %s\n' "${failures[@]}"
    exit 1
fi
