#!/usr/bin/env bash
# Checks the shipped binaries of a Windows build without running them (the 32-bit ones cannot run here):
# machine type, exported entry points, imports limited to system DLLs (the runtime is linked statically),
# the embedded type library of every automation server, and the version resource and manifest of each;
# that each loads on the oldest Windows Velmora supports (Windows XP SP3, XP Professional x64 Edition): PE
# version fields its loader accepts, every imported function one that XP's own DLLs export (the reviewed
# list scripts/floor-imports.txt; a new import fails here until someone has looked it up and added it),
# and the common controls 6 manifest where common controls are imported (XP's default comctl32 is 5.82);
# then the build's installer, when it has been built: its machine type, and that it packs exactly the files
# it lists, each the one the build made (unpacked with 7-Zip, which reads NSIS archives).
# Prints one GoogleTest-like line per check and a summary that scripts/test-all.sh counts.
# Usage: scripts/check-binaries.sh <windows-build-dir> i386|x86-64
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-binaries.sh <windows-build-dir> i386|x86-64}"
machine="${2:?usage: check-binaries.sh <windows-build-dir> i386|x86-64}"
case "$machine" in
    i386) objdump=i686-w64-mingw32-objdump; architecture='i386'; floor_version=5.1; width=x86 ;;
    x86-64) objdump=x86_64-w64-mingw32-objdump; architecture='i386:x86-64'; floor_version=5.2; width=x64 ;;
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

# ---- Windows XP, the floor -------------------------------------------------------------------------------

floor_list="$root/scripts/floor-imports.txt"

# "dll function" for every function the binary imports (lower-case DLL; "#n" for an import by ordinal).
imported_functions() {
    "$objdump" -p "$1" | awk '
        /^The Import Tables/ { on = 1 }
        /^The Export Tables|^The \.rsrc|^PE File Base Relocations/ { on = 0 }
        on && /DLL Name:/ { dll = tolower($3); next }
        on && dll != "" && /^\t[0-9a-f]+\t/ {
            n = split($0, field, /[ \t]+/)
            name = field[n]
            if (name == "<none>") name = "#" field[n - 1]
            print dll, name
        }'
}

# The list's entries for this width: "dll function" (entries marked x64 exist on XP x64 only).
floor_functions() {
    sed -e 's/#.*//' "$floor_list" | awk -v width="$width" 'NF >= 3 && ($3 == "both" || $3 == width) { print tolower($1), $2 }'
}

imports_exist_on_the_floor() {
    local missing
    [[ -f "$floor_list" ]] || { echo "no list $floor_list"; return 1; }
    missing="$(comm -23 <(imported_functions "$1" | sort -u) <(floor_functions | sort -u))"
    [[ -z "$missing" ]] || { echo "imports what Windows XP ($width) lacks or nobody has looked up:" $missing; return 1; }
}

# The PE header's subsystem and OS versions: XP's loader refuses an image that names a later Windows.
loads_on_the_floor() {
    local field value problems=()
    for field in Subsystem OSystem; do
        value="$("$objdump" -p "$1" | awk -v f="$field" '$1 == "Major" f "Version" { major = $2 }
            $1 == "Minor" f "Version" { minor = $2 } END { print major "." minor }')"
        awk -v v="$value" -v floor="$floor_version" 'BEGIN { split(v, a, "."); split(floor, b, ".");
            exit !(a[1] < b[1] || (a[1] == b[1] && a[2] <= b[2])) }' ||
            problems+=("${field,,} version $value (XP: $floor_version)")
    done
    [[ ${#problems[@]} -eq 0 ]] || { echo "${problems[*]}"; return 1; }
}

# A binary that imports the common controls gets version 6 (the subclassing functions by name, the
# themed controls) only through its manifest: resource 1 of a program, 2 of a library (the one XP's
# loader reads for a library's own imports).
asks_for_common_controls_6() {
    local file=$1 id=1 manifest
    [[ "${file,,}" == *.dll ]] && id=2
    manifest="$(7zz e -so "$file" ".rsrc/MANIFEST/$id" 2>/dev/null | tr -d '\r\n')"
    [[ -n "$manifest" ]] || { echo "no manifest resource $id"; return 1; }
    grep -qE 'name="Microsoft\.Windows\.Common-Controls"[^>]*version="6\.0\.0\.0"|version="6\.0\.0\.0"[^>]*name="Microsoft\.Windows\.Common-Controls"' \
        <<<"$manifest" || { echo "manifest $id does not ask for the common controls 6.0.0.0"; return 1; }
}

imports_common_controls() {
    imported_functions "$1" | grep -q '^comctl32\.dll '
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
    check "$name.LoadsOnWindowsXp" loads_on_the_floor "$file"
    check "$name.ImportsOnlyWhatWindowsXpHas" imports_exist_on_the_floor "$file"
    imports_common_controls "$file" && check "$name.AsksForCommonControls6" asks_for_common_controls_6 "$file"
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
    # The installer (and the uninstaller it writes, the same program) runs on Windows XP too.
    check "$setup_name.LoadsOnWindowsXp" loads_on_the_floor "$setup"
    check "$setup_name.ImportsOnlyWhatWindowsXpHas" imports_exist_on_the_floor "$setup"
    check "$setup_name.PacksTheBuiltFiles" packs_built_files "$setup" "$build/installer/$setup_name.files"
fi

echo "[  PASSED  ] $passed tests."
if [[ ${#failures[@]} -ne 0 ]]; then
    echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
    printf '[  FAILED  ] %s\n' "${failures[@]}"
    exit 1
fi
