#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root; does nothing when all is there.
# Recommended packages come too: Wine was proven here with them.
#
# 32-bit Windows programs (the 32-bit toolbar, engine and configuration manager, and their suites) need the
# 32-bit half of Wine, which this kernel cannot start by itself: 32-bit Linux programs run under qemu's
# user-mode emulator, registered with binfmt_misc. Debian 12's own emulator (7.2) crashes threaded 32-bit
# programs, so the emulator alone comes from the release's backports suite (10.x), pinned so that nothing
# else is taken from there. The registration is not kept across a reboot, and a registration made with an
# older emulator keeps running that one (F: the kernel holds the file it opened), so both are checked on
# every run. Where the registration cannot be made (no right to mount or register), the 32-bit suite says
# so and skips; nothing else needs it.
set -euo pipefail

# The emulator every script and the native-i686 preset run 32-bit x86 Linux programs with.
emulator=/usr/bin/qemu-i386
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

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

installed_version() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | sed -n 's/^install ok installed //p'; }

# wine32 is an i386 package: the architecture comes first.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
    [ -n "$(installed_version "$package")" ] || missing+=("$package")
done
updated=""
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    updated=1
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# ---- The emulator from backports ---------------------------------------------------------------------

# Prints "<archive address> <keyring or empty>" of the machine's own entry for the release (deb822 files
# first, then the classic lists), so that backports comes from the mirror the machine already uses.
debian_archive() {
    local codename="$1" file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # One stanza per blank-line-separated block; the first whose Suites hold the release itself.
        awk -v suite="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && !done) {
                    split(uris, list, " "); print list[1], keyring; done = 1
                }
                types = suites = uris = keyring = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]*#/ { next }
            { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
            key == "types" { types = $0 } key == "suites" { suites = $0 }
            key == "uris" { uris = $0 } key == "signed-by" { keyring = $0 }
            END { flush() }' "$file" | grep -m1 . && return 0
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI suite components...
        awk -v suite="$codename" '
            $1 == "deb" {
                keyring = ""; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; i++) {
                        if ($i ~ /signed-by=/) { keyring = $i; sub(/.*signed-by=/, "", keyring); sub(/\]$/, "", keyring) }
                        if ($i ~ /\]$/) { i++; break }
                    }
                }
                if ($(i + 1) == suite) { print $i, keyring; exit }
            }' "$file" | grep -m1 . && return 0
    done
    return 1
}

# qemu-user holds the emulators; qemu-user-static is, from 9.1 on, the old name kept as links
# (/usr/bin/qemu-i386-static) and needs qemu-user-binfmt (configuration files for systemd-binfmt, which
# leaves i386 out on amd64 and registers nothing by itself). With the old name installed at the new
# version, scripts that still ask for qemu-user-static find it there and do not bring 7.2 back (installing
# 7.2 removes qemu-user 10).
emulator_packages=(qemu-user qemu-user-static qemu-user-binfmt)

emulator_wanted() {
    local package version
    for package in "${emulator_packages[@]}"; do
        version="$(installed_version "$package")"
        [ -n "$version" ] && dpkg --compare-versions "$version" ge "$emulator_minimum" || return 1
    done
    [ -x "$emulator" ]
}

if ! emulator_wanted; then
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    backports="$codename-backports"
    sources=/etc/apt/sources.list.d/velmora-backports.sources
    if ! grep -rqsw -- "$backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        read -r archive keyring < <(debian_archive "$codename") || {
            echo "install-deps: no Debian entry for '$codename' in the apt sources; cannot add $backports" >&2
            exit 1
        }
        echo "Adding $backports from $archive"
        {
            printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$archive" "$backports"
            [ -z "$keyring" ] || printf 'Signed-By: %s\n' "$keyring"
        } | $SUDO tee "$sources" >/dev/null
    fi
    # Nothing from backports but the emulator's packages (the binaries are static: no libraries come).
    printf '%s\n' '# Written by Velmora'"'"'s scripts/install-deps.sh: only the user-mode emulator from backports.' \
        'Package: *' "Pin: release n=$backports" 'Pin-Priority: -1' '' \
        "Package: ${emulator_packages[*]}" "Pin: release n=$backports" 'Pin-Priority: 500' |
        $SUDO tee /etc/apt/preferences.d/velmora-backports >/dev/null
    # The entry and the pin are new to apt: its lists must be read again before anything comes from them,
    # whether or not the build packages' install already updated them.
    $SUDO apt-get update -qq
    echo "Installing ${emulator_packages[*]} from $backports"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        $(printf "%s/$backports " "${emulator_packages[@]}") >/dev/null
    emulator_wanted || { echo "install-deps: $emulator from $backports did not install" >&2; exit 1; }
fi

# ---- The binfmt registration --------------------------------------------------------------------------

# 32-bit x86 ELF programs (executables and PIE) to the emulator. Debian's own registration leaves i386 out
# on amd64, where the kernel usually runs it natively. F: the kernel opens the emulator now, so it also
# works in other mount namespaces and chroots.
binfmt=/proc/sys/fs/binfmt_misc
x86_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
x86_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The version of the emulator the kernel actually runs for 32-bit programs: any file with the ELF header's
# first bytes goes to it, and the emulator answers QEMU_VERSION before it loads anything.
registered_version() {
    local probe status
    probe="$(mktemp)"
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' >"$probe"
    chmod +x "$probe"
    QEMU_VERSION=1 timeout 10 "$probe" 2>/dev/null | head -n 1
    status=${PIPESTATUS[0]}
    rm -f "$probe"
    return "$status"
}

if [ -e "$binfmt/qemu-i386" ] && [ "$(registered_version)" != "$("$emulator" --version | head -n 1)" ]; then
    echo "Removing the 32-bit x86 registration of another emulator ($(sed -n 's/^interpreter //p' "$binfmt/qemu-i386"))"
    echo -1 | $SUDO tee "$binfmt/qemu-i386" >/dev/null
fi
if [ ! -e "$binfmt/qemu-i386" ]; then
    if { mountpoint -q "$binfmt" || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"; } 2>/dev/null &&
        printf ':qemu-i386:M::%s:%s:%s:F\n' "$x86_magic" "$x86_mask" "$emulator" |
        $SUDO tee "$binfmt/register" >/dev/null 2>&1; then
        echo "Registered the 32-bit x86 emulator: $(registered_version)"
    else
        echo "install-deps: cannot register the 32-bit x86 emulator (binfmt_misc); 32-bit programs will not run" >&2
    fi
fi
exit 0
