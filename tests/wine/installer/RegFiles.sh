# Reads a Wine prefix's registry files (system.reg for HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER)
# as they are on disk: call them after the wineserver has ended, which is when Wine writes them.
# Key paths are given with single backslashes and compared without regard to case, as the registry does.
#
#   reg_key_exists <file> <key>            succeeds when the key is there
#   reg_value <file> <key> <name|@>        prints the value as stored after '=' ("text" with Wine's escapes,
#                                          dword:0000000N...); fails when absent
#   reg_text <file> <key> <name|@>         prints a text value unescaped
#   reg_section <file> <key-prefix>        prints every key at or below <key-prefix> with its values

_reg_escaped() {
    # The key as Wine writes it in brackets: every backslash doubled.
    printf '%s' "${1//\\/\\\\}"
}

reg_key_exists() {
    local file="$1" key
    key="$(_reg_escaped "$2")"
    # Through the environment: awk -v would undo the doubled backslashes.
    REG_KEY="[${key,,}]" awk 'index(tolower($0), ENVIRON["REG_KEY"]) == 1 { found = 1 } END { exit !found }' "$file"
}

reg_value() {
    local file="$1" key name="$3"
    key="$(_reg_escaped "$2")"
    [[ "$name" == "@" ]] || name="\"$name\""
    REG_KEY="[${key,,}]" REG_NAME="${name,,}=" awk '
        BEGIN { key = ENVIRON["REG_KEY"]; name = ENVIRON["REG_NAME"] }
        /^\[/ { inside = index(tolower($0), key) == 1; next }
        inside && index(tolower($0), name) == 1 { print substr($0, length(name) + 1); found = 1; exit }
        END { exit !found }' "$file"
}

reg_text() {
    local raw
    raw="$(reg_value "$@")" || return 1
    [[ "$raw" == \"*\" ]] || return 1
    raw="${raw#\"}"
    raw="${raw%\"}"
    raw="${raw//\\\"/\"}"
    printf '%s' "${raw//\\\\/\\}"
}

reg_section() {
    local file="$1" key
    key="$(_reg_escaped "$2")"
    # The time stamps after the key names change on every write; they are left out.
    REG_KEY="[${key,,}" awk '
        BEGIN { key = ENVIRON["REG_KEY"] }
        /^\[/ { inside = index(tolower($0), key) == 1; if (inside) { sub(/\] [0-9]+$/, "]"); print }; next }
        /^#time=/ { next }
        inside && NF { print }' "$file"
}
