#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root; does nothing when all is there.
# Recommended packages come too: Wine was proven here with them.
#
# 32-bit Windows programs (the 32-bit toolbar and its suite) need the 32-bit half of Wine, which this
# kernel cannot start by itself: 32-bit Linux programs run under the user-mode emulator, registered with
# binfmt_misc. That registration is not kept across a reboot, so it is checked on every run. Where it
# cannot be made (no right to mount or register), the 32-bit suite says so and skips; nothing else needs it.
set -euo pipefail

packages=(
    cmake ninja-build g++ git
    libgtest-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
    nsis clang 7zip
    wine64 libwine-dev
    qemu-user-static g++-i686-linux-gnu
    wine32:i386
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# wine32 is an i386 package: the architecture comes first.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# 32-bit x86 ELF programs (executables and PIE) to the static emulator. Debian's own registration leaves
# i386 out on amd64, where the kernel usually runs it natively. F: the kernel opens the emulator now, so
# it also works in other mount namespaces and chroots.
binfmt=/proc/sys/fs/binfmt_misc
x86_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
x86_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
if [ ! -e "$binfmt/qemu-i386" ]; then
    if { mountpoint -q "$binfmt" || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"; } 2>/dev/null &&
        printf ':qemu-i386:M::%s:%s:/usr/bin/qemu-i386-static:F\n' "$x86_magic" "$x86_mask" |
        $SUDO tee "$binfmt/register" >/dev/null 2>&1; then
        echo "Registered the 32-bit x86 emulator"
    else
        echo "install-deps: cannot register the 32-bit x86 emulator (binfmt_misc); 32-bit programs will not run" >&2
    fi
fi
exit 0
