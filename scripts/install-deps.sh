#!/usr/bin/env bash
# Sets up Debian 12 to build and test Velmora, as root (or through sudo), in three stages, each announced
# on a line "== stage N/3: <name>" (scripts/run-demo.sh shows it while it runs):
#   1. the packages: the i386 architecture and the build, test and Wine packages (recommended packages
#      too: Wine was proven here with them);
#   2. the emulator from backports: qemu's user-mode emulator from the release's backports suite, the only
#      packages taken from there (a pin);
#   3. the registration: that emulator registered with binfmt_misc for 32-bit x86 programs.
# A stage with nothing to do changes nothing. apt's lists are read again before anything is installed,
# whatever state they were in, and again after an entry is added to apt's sources. A stage that fails
# prints its last lines and what to try, and the script exits 1.
#
# Why the emulator: 32-bit Windows programs (the 32-bit toolbar, engine and configuration manager, and
# their suites) need the 32-bit half of Wine, which this kernel cannot start by itself: 32-bit Linux
# programs run under qemu's user-mode emulator, registered with binfmt_misc. Debian 12's own emulator (7.2)
# crashes threaded 32-bit programs, so the emulator comes from backports (10.x). The registration is not
# kept across a reboot, and a registration made with an older emulator keeps running that one (F: the
# kernel holds the file it opened), so both are checked on every run. Where the registration cannot be
# made (no right to mount or register), it says so and still exits 0: the 32-bit suite then skips each of
# its cases with the reason, and nothing else needs the registration.
#
# The places it reads and changes can be moved by the environment (tests/setup runs it against stand-ins):
#   VELMORA_APT_DIR (/etc/apt), VELMORA_OS_RELEASE (/etc/os-release), VELMORA_EMULATOR
#   (/usr/bin/qemu-i386), VELMORA_BINFMT_DIR (/proc/sys/fs/binfmt_misc), VELMORA_BINFMT_PROBE (unset: the
#   kernel starts the probe file; set: that program is run with it instead).
# VELMORA_KEEP_REGISTRATION=1 leaves a registration of another emulator in place: the registration is
# kernel-wide, so a chroot shares it with its host (scripts/check-setup-from-nothing.sh sets it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/apt-sources.sh"

apt_dir="${VELMORA_APT_DIR:-/etc/apt}"
os_release="${VELMORA_OS_RELEASE:-/etc/os-release}"
# The emulator every script and the native-i686 preset run 32-bit x86 Linux programs with.
emulator="${VELMORA_EMULATOR:-/usr/bin/qemu-i386}"
binfmt="${VELMORA_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}"
binfmt_probe="${VELMORA_BINFMT_PROBE:-}"
keep_registration="${VELMORA_KEEP_REGISTRATION:-}"

# The first emulator release measured to run threaded 32-bit Wine programs reliably (10.0.2 from backports).
emulator_minimum=1:10.0

packages=(
    cmake ninja-build g++ git
    libgtest-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
    nsis clang 7zip
    wine64 libwine-dev
    g++-i686-linux-gnu
    wine32:i386
    osslsigncode openssl
)

# qemu-user holds the emulators; qemu-user-static is, from 9.1 on, the old name kept as links
# (/usr/bin/qemu-i386-static) and needs qemu-user-binfmt (configuration files for systemd-binfmt, which
# leaves i386 out on amd64 and registers nothing by itself). With the old name installed at the new
# version, scripts that still ask for qemu-user-static find it there and do not bring 7.2 back (installing
# 7.2 removes qemu-user 10).
emulator_packages=(qemu-user qemu-user-static qemu-user-binfmt)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ---- Stages and their output --------------------------------------------------------------------------

stage_count=3
stage_number=0
stage_name=""
stage_log="$work/stage.log"

stage() {
    stage_number=$((stage_number + 1))
    stage_name="$1"
    : >"$stage_log"
    echo "== stage $stage_number/$stage_count: $stage_name"
}

say() { echo "   $*"; }

# stage_failed <what failed> <what to try>: the stage's last lines and a sentence of what to try; exit 1.
stage_failed() {
    {
        echo "install-deps: stage $stage_number/$stage_count ($stage_name) failed: $1"
        if [ -s "$stage_log" ]; then
            echo "   its last lines:"
            tail -n 12 "$stage_log" | sed 's/^/   | /'
        fi
        echo "   Try: $2"
    } >&2
    exit 1
}

# run_logged <command...>: the command's output goes to the stage's log; every 30 s its last line is shown,
# so that a long install says how far it has got.
run_logged() {
    local begin=$SECONDS ticker status=0
    (
        while sleep 30 </dev/null >/dev/null 2>&1; do
            say "$((SECONDS - begin)) s: $(tail -n 1 "$stage_log" | cut -c 1-100)"
        done
    ) &
    ticker=$!
    "$@" >>"$stage_log" 2>&1 </dev/null || status=$?
    kill "$ticker" 2>/dev/null || true
    wait "$ticker" 2>/dev/null || true
    return "$status"
}

# ---- apt ---------------------------------------------------------------------------------------------

# Set once this run has read apt's lists, and cleared when an entry is added to its sources afterwards.
lists_current=""

try_network="check the network and the entries in $apt_dir/sources.list and $apt_dir/sources.list.d/, then run scripts/install-deps.sh again"

update_lists() {
    say "reading apt's package lists (apt-get update)"
    run_logged $SUDO apt-get update ||
        stage_failed "apt-get update could not read the package lists" "$try_network"
    lists_current=1
}

# apt_install <apt-get install options and packages...>
apt_install() {
    [ -n "$lists_current" ] || update_lists
    # Another apt-get (an unattended upgrade, say) holding dpkg's lock is waited for, not taken as a refusal.
    run_logged $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y "$@" ||
        stage_failed "apt-get install $* was refused" \
            "see its last lines; if a package was not found, $try_network; if dpkg stopped, run 'dpkg --configure -a' and then scripts/install-deps.sh again"
}

# installed_versions <package...>: "<name> <version>" of each one installed, from one dpkg-query (a package
# installed for several architectures is named with its architecture and without).
installed_versions() {
    { dpkg-query -W -f='${binary:Package} ${Package} ${Version} ${Status}\n' "$@" 2>/dev/null || true; } |
        awk '$4 " " $5 " " $6 == "install ok installed" { print $1, $3; if ($2 != $1) print $2, $3 }'
}

# version_of <name> <installed_versions output>
version_of() { awk -v name="$1" '$1 == name { print $2 }' <<<"$2"; }

# The files apt reads its sources from.
source_files() {
    local file
    for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list "$apt_dir"/sources.list.d/*.sources; do
        [ -f "$file" ] && echo "$file"
    done
    return 0
}

# write_if_changed <file> <content>: writes the file only when its content differs; true when it wrote.
write_if_changed() {
    [ "$(cat "$1" 2>/dev/null)" != "$2" ] || return 1
    printf '%s\n' "$2" | $SUDO tee "$1" >/dev/null
}

# ---- Stage 1: the packages -----------------------------------------------------------------------------

stage "the packages"
# wine32 is an i386 package: the architecture comes before the lists are read.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture (for wine32)"
    run_logged $SUDO dpkg --add-architecture i386 ||
        stage_failed "dpkg --add-architecture i386 was refused" "run scripts/install-deps.sh as root or with sudo"
fi
installed="$(installed_versions "${packages[@]}")"
missing=()
for package in "${packages[@]}"; do
    [[ $'\n'"$installed" == *$'\n'"$package "* ]] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    say "all ${#packages[@]} packages are installed"
else
    say "installing ${#missing[@]} of ${#packages[@]} packages: ${missing[*]} (minutes on a new machine)"
    apt_install "${missing[@]}"
fi

# ---- Stage 2: the emulator from backports --------------------------------------------------------------

emulator_wanted() {
    local package version installed
    installed="$(installed_versions "${emulator_packages[@]}")"
    for package in "${emulator_packages[@]}"; do
        version="$(version_of "$package" "$installed")"
        [ -n "$version" ] && dpkg --compare-versions "$version" ge "$emulator_minimum" || return 1
    done
    [ -x "$emulator" ]
}

emulator_version() { "$emulator" --version 2>/dev/null | sed -n 1p; }

# Adds the backports suite from the machine's own archive, unless an entry names it already.
add_backports_entry() {
    local codename="$1" backports="$2" archive keyring
    if source_files | xargs -r grep -hw -- "$backports" 2>/dev/null | grep -qv '^[[:space:]]*#'; then
        return 0
    fi
    read -r archive keyring < <(debian_archive "$apt_dir" "$codename") ||
        stage_failed "no Debian entry for '$codename' in $apt_dir/sources.list or $apt_dir/sources.list.d/, so there is no archive to take $backports from" \
            "add the Debian archive's entry for $codename (the one the Debian installer writes) and run scripts/install-deps.sh again"
    say "adding $backports from $archive ($apt_dir/sources.list.d/velmora-backports.sources)"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$archive" "$backports"
        [ -z "$keyring" ] || printf 'Signed-By: %s\n' "$keyring"
    } | $SUDO tee "$apt_dir/sources.list.d/velmora-backports.sources" >/dev/null
    # apt knows nothing of the new suite until its lists are read again.
    lists_current=""
}

stage "the emulator from backports"
if emulator_wanted; then
    say "$(emulator_version) is installed"
else
    codename="$(. "$os_release" && echo "${VERSION_CODENAME:-}")"
    [ -n "$codename" ] ||
        stage_failed "$os_release names no release (VERSION_CODENAME)" "run scripts/install-deps.sh on Debian 12 (bookworm)"
    backports="$codename-backports"
    add_backports_entry "$codename" "$backports"
    # Nothing from backports but the emulator's packages (the binaries are static: no libraries come).
    # apt reads its preferences at every start: a new pin needs no update.
    pin="$(printf '%s\n' '# Written by Velmora'"'"'s scripts/install-deps.sh: only the user-mode emulator from backports.' \
        'Package: *' "Pin: release n=$backports" 'Pin-Priority: -1' '' \
        "Package: ${emulator_packages[*]}" "Pin: release n=$backports" 'Pin-Priority: 500')"
    if write_if_changed "$apt_dir/preferences.d/velmora-backports" "$pin"; then
        say "pinned $backports to the emulator's packages ($apt_dir/preferences.d/velmora-backports)"
    fi
    say "installing ${emulator_packages[*]} from $backports"
    apt_install --no-install-recommends $(printf "%s/$backports " "${emulator_packages[@]}")
    emulator_wanted ||
        stage_failed "$emulator from $backports is not there after its install (or older than $emulator_minimum)" \
            "run 'apt-cache policy qemu-user' to see which versions apt offers, then scripts/install-deps.sh again"
    say "installed $(emulator_version)"
fi

# ---- Stage 3: the registration --------------------------------------------------------------------------

# 32-bit x86 ELF programs (executables and PIE) to the emulator. Debian's own registration leaves i386 out
# on amd64, where the kernel usually runs it natively. F: the kernel opens the emulator now, so it also
# works in other mount namespaces and chroots.
x86_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
x86_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The version of the emulator the kernel actually runs for 32-bit programs: any file with the ELF header's
# first bytes goes to it, and the emulator answers QEMU_VERSION before it loads anything.
registered_version() {
    local probe="$work/probe" status
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' >"$probe"
    chmod +x "$probe"
    QEMU_VERSION=1 timeout 10 $binfmt_probe "$probe" 2>/dev/null | sed -n 1p
    status=${PIPESTATUS[0]}
    return "$status"
}

try_register="run scripts/install-deps.sh as root on the machine itself (a container needs the right to mount binfmt_misc); until then the 32-bit suite skips its cases"

# cannot <what cannot be done>: the registration is the 32-bit suite's alone, so this is said, not fatal.
cannot() {
    echo "install-deps: cannot $1" >&2
    echo "   Try: $try_register" >&2
}

register() {
    if printf ':qemu-i386:M::%s:%s:%s:F\n' "$x86_magic" "$x86_mask" "$emulator" |
        $SUDO tee "$binfmt/register" >/dev/null 2>>"$stage_log"; then
        say "registered the 32-bit x86 emulator: $(registered_version || true)"
    else
        cannot "register the 32-bit x86 emulator (binfmt_misc); 32-bit programs will not run"
    fi
}

stage "the registration"
wanted="$(emulator_version)"
# Mounted first: until then the kernel's registrations (a chroot's host's among them) cannot be seen.
if ! mountpoint -q "$binfmt" && ! $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" >>"$stage_log" 2>&1; then
    cannot "mount binfmt_misc on $binfmt; 32-bit programs will not run"
elif [ -e "$binfmt/qemu-i386" ]; then
    running="$(registered_version || true)"
    if [ "$running" = "$wanted" ]; then
        say "32-bit x86 programs run under $wanted"
    elif [ -n "$keep_registration" ]; then
        say "left in place: the registration of another emulator (${running:-one that does not start}; VELMORA_KEEP_REGISTRATION)"
    else
        say "removing the registration of another emulator ($(sed -n 's/^interpreter //p' "$binfmt/qemu-i386"), ${running:-which does not start})"
        if echo -1 | $SUDO tee "$binfmt/qemu-i386" >/dev/null 2>>"$stage_log"; then
            register
        else
            cannot "remove the registration of another emulator; 32-bit programs keep running under it"
        fi
    fi
else
    register
fi
exit 0
