#!/usr/bin/env bash
# Checks the shipped binaries of a Windows build without running them (the 32-bit ones cannot run here):
# machine type, exported entry points, imports limited to system DLLs (the runtime is linked statically),
# the embedded type library of every automation server, and the version resource and manifest of each;
# then the build's installer, when it has been built: its machine type, and that it packs exactly the files
# it lists, each the one the build made (unpacked with 7-Zip, which reads NSIS archives).
# Prints one GoogleTest-like line per check and a summary that scripts/test-all.sh counts.
# Usage: scripts/check-binaries.sh <windows-build-dir> i386|x86-64
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-binaries.sh <windows-build-dir> i386|x86-64}"
machine="${2:?usage: check-binaries.sh <windows-build-dir> i386|x86-64}"
case "$machine" in
    i386) objdump=i686-w64-mingw32-objdump; architecture='i386' ;;
    x86-64) objdump=x86_64-w64-mingw32-objdump; architecture='i386:x86-64' ;;
    *) echo "check-binaries: machine is i386 or x86-64, not $machine" >&2; exit 2 ;;
esac

# The system libraries a shipped binary may import; anything else (libstdc++-6, libgcc_s_*, libwinpthread-1)
# would be missing on a user's machine.
system_dlls=(kernel32 user32 gdi32 advapi32 ole32 oleaut32 shell32 shlwapi comctl32 comdlg32 winmm msvcrt
    uxtheme version urlmon wininet)

# name : required (yes/no) : exports : automation server with a type library (yes/no)
toolbar_required=no
[[ -f "$root/src/toolbar/win32/CMakeLists.txt" ]] && toolbar_required=yes
config_required=no
[[ -f "$root/src/config/win32/CMakeLists.txt" ]] && config_required=yes
binaries=(
    "Ospry.exe:yes::yes"
    "KTKBDHK.DLL:yes:HookKeyboard UnhookKeyboard:no"
    "Osprybar.dll:$toolbar_required:DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer:yes"
)
# On a 64-bit system the configuration manager's programs are 64-bit; on a 32-bit one, 32-bit.
binaries+=("Osprycon.exe:$config_required::yes" "VelmoraConfigLoader.exe:$config_required::no")

passed=0
failures=()
check() {
    # $1: test name; the rest: the command whose success is the result. Says why on failure.
    local name=$1 reason
    shift
    if reason="$("$@" 2>&1)"; then
        echo "[       OK ] $name"
        passed=$((passed + 1))
    else
        echo "[  FAILED  ] $name: $reason"
        failures+=("$name")
    fi
}

is_machine() {
    "$objdump" -f "$1" | grep -q "architecture: $architecture," || {
        "$objdump" -f "$1" | sed -n 's/^architecture: \([^,]*\),.*/architecture is \1/p'
        return 1
    }
}

has_exports() {
    local file=$1 name missing=()
    shift
    local table
    table="$("$objdump" -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
    for name in "$@"; do
        grep -qE "\] $name\$" <<<"$table" || missing+=("$name")
    done
    [[ ${#missing[@]} -eq 0 ]] || { echo "missing exports: ${missing[*]}"; return 1; }
}

imports_only_system_dlls() {
    local dll foreign=()
    while read -r dll; do
        local base="${dll,,}"
        base="${base%.dll}"
        [[ " ${system_dlls[*]} " == *" $base "* || "$base" == api-ms-win-* ]] || foreign+=("$dll")
    done < <("$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [[ ${#foreign[@]} -eq 0 ]] || { echo "imports non-system DLLs: ${foreign[*]}"; return 1; }
}

# Resource types at the top level of the resource directory: named ones (TYPELIB) and numbered ones.
resource_types() {
    "$objdump" -p "$1" | sed -n '/The .rsrc Resource Directory section/,$p' |
        sed -n 's/^[0-9a-f]\{3\}   Entry: \(name: \[[^]]*\]: \([A-Z0-9_]*\)\|ID: 0x0*\([0-9a-f]*\)\),.*/\2\3/p'
}

has_resource() {
    # $1: file, $2: type (TYPELIB, or a hexadecimal ID: 10 version, 18 manifest), $3: what it is
    resource_types "$1" | grep -qx "$2" || { echo "no $3 resource"; return 1; }
}

for entry in "${binaries[@]}"; do
    IFS=: read -r name required exports server <<<"$entry"
    file="$(find "$build" -name "$name" -not -path '*/wine/*' -not -path '*/installer/*' -print -quit 2>/dev/null)"
    if [[ -z "$file" ]]; then
        [[ "$required" == yes ]] && check "$name.Built" false
        continue
    fi
    check "$name.MachineIs$machine" is_machine "$file"
    [[ -n "$exports" ]] && check "$name.Exports" has_exports "$file" $exports
    check "$name.ImportsOnlySystemDlls" imports_only_system_dlls "$file"
    [[ "$server" == yes ]] && check "$name.EmbedsTypeLibrary" has_resource "$file" TYPELIB "type library"
    check "$name.HasVersionInfo" has_resource "$file" 10 "VERSIONINFO"
    check "$name.HasManifest" has_resource "$file" 18 "manifest"
done

# Every file the installer lists, unpacked and compared with the one the build (or the source tree) has.
packs_built_files() {
    local setup=$1 list=$2 unpacked name source different=()
    unpacked="$(mktemp -d)"
    7zz x -y -o"$unpacked" "$setup" >/dev/null || { rm -rf "$unpacked"; echo "7-Zip cannot unpack it"; return 1; }
    while read -r name; do
        [[ -z "$name" ]] && continue
        name="${name//\\//}"
        source="$(find "$build" "$root/src" -name "$(basename "$name")" -not -path '*/wine/*' \
            -not -path '*/installer/*' -print -quit 2>/dev/null)"
        # The 64-bit installer's 32-bit toolbar comes from the other build.
        [[ "$name" == x86/* ]] && source="$(dirname "$build")/windows-i686/bin/$(basename "$name")"
        cmp -s "$unpacked/$name" "$source" || different+=("$name")
    done < <(tr -d '\r' <"$list")
    rm -rf "$unpacked"
    [[ ${#different[@]} -eq 0 ]] || { echo "not the built file: ${different[*]}"; return 1; }
}

setup_name=Velmora-Setup
[[ "$machine" == i386 ]] && setup_name=Velmora-Setup-x86
setup="$build/installer/$setup_name.exe"
if [[ -f "$setup" ]]; then
    check "$setup_name.MachineIs$machine" is_machine "$setup"
    check "$setup_name.PacksTheBuiltFiles" packs_built_files "$setup" "$build/installer/$setup_name.files"
fi

echo "[  PASSED  ] $passed tests."
if [[ ${#failures[@]} -ne 0 ]]; then
    echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
    printf '[  FAILED  ] %s\n' "${failures[@]}"
    exit 1
fi
