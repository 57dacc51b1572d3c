# The machine's own Debian archive, read from apt's sources (scripts/install-deps.sh adds the backports
# suite from it; scripts/check-setup-from-nothing.sh makes a new root from it). Source this file (bash).

# debian_archive <apt folder> <release codename>
# Prints "<archive address> <keyring or empty>" of the machine's own entry for the release (deb822 files
# first, then the classic lists), so that backports comes from the mirror the machine already uses.
debian_archive() {
    local apt_dir="$1" codename="$2" file
    for file in "$apt_dir"/sources.list.d/*.sources; do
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
    for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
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
