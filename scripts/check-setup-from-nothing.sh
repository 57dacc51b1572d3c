#!/usr/bin/env bash
# Checks the set-up from nothing: makes a minimal Debian 12 root with debootstrap (from this machine's own
# Debian archive entry, read as scripts/install-deps.sh reads it), copies a clean clone of the current
# commit into it and, inside it (chroot, as root), runs scripts/install-deps.sh, then the native build
# (preset native: the core, its unit tests and the benchmarks) and the unit tests. Says each step's time;
# unmounts and removes the root at the end, also when a step fails. Run as root, with a network; it
# downloads what a new machine would (the compilers, Wine and their libraries) and took 34 and 47 minutes on
# a busy two-core machine.
#
# The 32-bit registration with binfmt_misc is the kernel's, shared by the root and this machine: inside,
# install-deps runs with VELMORA_KEEP_REGISTRATION=1, and this machine's registration is compared before
# and after.
#
# Usage: scripts/check-setup-from-nothing.sh [folder for the root (default: a new one under /var/tmp)]
# Each step's output goes to build/setup-check-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
source scripts/lib/apt-sources.sh

[ "$(id -u)" -eq 0 ] || { echo "check-setup-from-nothing: run as root (debootstrap, chroot and mounts need it)" >&2; exit 1; }

logs="$repo/build/setup-check-logs"
rm -rf "$logs" && mkdir -p "$logs"
base="${1:-$(mktemp -d /var/tmp/velmora-setup-check.XXXXXX)}"
mkdir -p "$base"
root="$base/root"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
commit="$(git rev-parse HEAD)"
binfmt=/proc/sys/fs/binfmt_misc/qemu-i386

started=$SECONDS
times=()
elapsed() {
    local s=$(($1))
    if ((s >= 60)); then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# The mounts under the root, deepest first.
mounts_under_root() { findmnt -rn -o TARGET | grep -E "^$root(/|$)" | sort -r || true; }

finish() {
    local status=$? target
    for target in $(mounts_under_root); do
        umount "$target" 2>/dev/null || umount -l "$target" || true
    done
    if [ -n "$(mounts_under_root)" ]; then
        echo "check-setup-from-nothing: still mounted under $root; left in place:" >&2
        mounts_under_root >&2
    else
        # --one-file-system: never into anything still bound from this machine.
        rm -rf --one-file-system "$base"
        echo "-- removed $base"
    fi
    echo
    echo "Step times:"
    printf '   %s\n' "${times[@]}"
    echo "   total: $(elapsed $((SECONDS - started)))"
    [ "$status" -eq 0 ] && echo "check-setup-from-nothing: all steps passed" ||
        echo "check-setup-from-nothing: FAILED (exit $status); the logs are in $logs" >&2
}
trap finish EXIT
trap 'exit 130' INT TERM

# step <log name> <what> <command...>
step() {
    local name="$1" what="$2" begin=$SECONDS status=0
    shift 2
    echo "-- $what"
    "$@" >"$logs/$name.log" 2>&1 </dev/null || status=$?
    times+=("$name: $(elapsed $((SECONDS - begin)))$([ "$status" -eq 0 ] || echo ", FAILED (exit $status)")")
    echo "   $([ "$status" -eq 0 ] && echo done || echo "FAILED (exit $status)") in $(elapsed $((SECONDS - begin)))"
    if [ "$status" -ne 0 ]; then
        tail -n 25 "$logs/$name.log" | sed 's/^/   | /'
        exit "$status"
    fi
}

# What the kernel runs for 32-bit x86 programs here: the registration and the emulator's answer.
host_registration() {
    [ -e "$binfmt" ] || { echo "none"; return; }
    local probe
    probe="$(mktemp)"
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' >"$probe"
    chmod +x "$probe"
    echo "$(sed -n '1,3p' "$binfmt" | tr '\n' ' ')| $(QEMU_VERSION=1 timeout 10 "$probe" 2>&1 | sed -n 1p)"
    rm -f "$probe"
}

install_debootstrap() {
    command -v debootstrap >/dev/null && return 0
    # Waits for another apt-get that holds the lock rather than failing.
    local wait=(-o DPkg::Lock::Timeout=600)
    apt-get "${wait[@]}" install -y debootstrap || { apt-get update && apt-get "${wait[@]}" install -y debootstrap; }
}

make_root() {
    local archive keyring
    read -r archive keyring < <(debian_archive /etc/apt "$codename") || {
        echo "no Debian entry for '$codename' in /etc/apt/sources.list or /etc/apt/sources.list.d/" >&2
        return 1
    }
    echo "archive: $archive${keyring:+ (keyring $keyring)}"
    debootstrap --variant=minbase --include=ca-certificates ${keyring:+--keyring="$keyring"} \
        "$codename" "$root" "$archive"
}

clone_commit() {
    git clone --quiet --no-local "$repo" "$root/root/velmora" &&
        git -C "$root/root/velmora" checkout --quiet --detach "$commit" &&
        git -C "$root/root/velmora" log -1 --oneline
}

# Name resolution as this machine has it (debootstrap copied it once; copied again in case it changed).
mount_system() {
    mount -t proc proc "$root/proc" &&
        mount -t sysfs sysfs "$root/sys" &&
        mount --bind /dev "$root/dev" &&
        mount --bind /dev/pts "$root/dev/pts" &&
        cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# in_root <command line>: runs a command line in the clone inside the root, with a clean environment.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${http_proxy:+http_proxy="$http_proxy"} ${https_proxy:+https_proxy="$https_proxy"} \
        VELMORA_KEEP_REGISTRATION=1 /bin/bash -c "cd /root/velmora && $1"
}

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "check-setup-from-nothing: the work tree has uncommitted changes; the check uses the commit $commit"
registration_before="$(host_registration)"
echo "Checking the set-up of $(git log -1 --format='%h %s' "$commit") on a new Debian $codename root in $root"
echo "   this machine's 32-bit registration: $registration_before"
step debootstrap-package "installing debootstrap on this machine (when missing)" install_debootstrap
step debootstrap "making a minimal $codename root (debootstrap --variant=minbase)" make_root
step clone "copying a clean clone of $commit into the root" clone_commit
step mount "mounting /proc, /sys, /dev and /dev/pts in the root" mount_system
step install-deps "scripts/install-deps.sh in the root (as root)" in_root "time scripts/install-deps.sh"
step configure "cmake --preset native in the root" in_root "cmake --preset native"
step build "cmake --build --preset native -j2 in the root (the core, unit tests and benchmarks)" \
    in_root "cmake --build --preset native -j2"
step unit-tests "the unit tests in the root (build/native/tests/unit/velmora_unit_tests)" \
    in_root "build/native/tests/unit/velmora_unit_tests --gtest_brief=1"
sed -n 's/^\[  PASSED  \]/   &/p' "$logs/unit-tests.log"
step install-deps-again "scripts/install-deps.sh again in the root (changes nothing)" \
    in_root "time scripts/install-deps.sh"
registration_after="$(host_registration)"
echo "   this machine's 32-bit registration after: $registration_after"
if [ "$registration_after" != "$registration_before" ]; then
    echo "check-setup-from-nothing: this machine's 32-bit registration changed (was: $registration_before)" >&2
    exit 1
fi
