# Authenticode signing (SHA-256) of Windows binaries with osslsigncode, for the release and its tests.
# Source this file (bash); it sets no options of the caller's shell.
#
# The certificate and key come from the environment, never from a command line:
#   VELMORA_SIGN_PKCS12         the PKCS#12 file (certificate, its chain and the private key); signing is
#                               off when it is unset or empty
#   VELMORA_SIGN_PASSWORD_FILE  a file holding its password (first line), or else
#   VELMORA_SIGN_PASSWORD       the password itself (set but empty: a PKCS#12 file without a password)
#   VELMORA_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping service, so that signatures outlive
#                               the certificate
# The password reaches openssl and osslsigncode through a pipe (/dev/fd/N), so `ps` never shows it.
#
#   velmora_signing_given       true when a certificate is given
#   velmora_signing_check       says what is wrong with the certificate, its password or the tools, and
#                               returns non-zero; silent and 0 when signing can go ahead
#   velmora_sign_in_place <file>...
#                               signs each file; a file is replaced only by its complete signed copy, so a
#                               failure leaves it as it was (and no partial copy beside it)
#   velmora_verify_signature <ca-file> <file>
#                               true when the file's signature verifies against the certificates in
#                               <ca-file>; osslsigncode's report goes to stdout
#   velmora_is_signed <file>    true when the file carries an Authenticode signature (of whomever)
#   velmora_shipped_binaries <windows-build-dir>
#                               prints the path of every binary of the build that the installer ships

velmora_signing_given() { [[ -n "${VELMORA_SIGN_PKCS12:-}" ]]; }

_velmora_sign_password() {
    if [[ -n "${VELMORA_SIGN_PASSWORD_FILE:-}" ]]; then
        head -n 1 -- "$VELMORA_SIGN_PASSWORD_FILE" | tr -d '\r\n'
    else
        printf '%s' "${VELMORA_SIGN_PASSWORD-}"
    fi
}

velmora_signing_check() {
    local p12="${VELMORA_SIGN_PKCS12:-}" tool
    [[ -n "$p12" ]] || { echo "signing: no certificate given (VELMORA_SIGN_PKCS12)"; return 1; }
    for tool in osslsigncode openssl; do
        command -v "$tool" >/dev/null ||
            { echo "signing: $tool is not installed (scripts/install-deps.sh installs it)"; return 1; }
    done
    [[ -r "$p12" ]] || { echo "signing: cannot read the PKCS#12 file $p12"; return 1; }
    if [[ -n "${VELMORA_SIGN_PASSWORD_FILE:-}" ]]; then
        [[ -r "$VELMORA_SIGN_PASSWORD_FILE" ]] ||
            { echo "signing: cannot read the password file $VELMORA_SIGN_PASSWORD_FILE"; return 1; }
    elif [[ -z "${VELMORA_SIGN_PASSWORD+set}" ]]; then
        echo "signing: no password for $p12 (VELMORA_SIGN_PASSWORD_FILE or VELMORA_SIGN_PASSWORD)"
        return 1
    fi
    # Opening the file checks its integrity with the password: a wrong one fails here, before any file
    # is touched.
    openssl pkcs12 -in "$p12" -noout -passin "file:"<(_velmora_sign_password) >/dev/null 2>&1 || {
        echo "signing: wrong password for the PKCS#12 file $p12 (or it is not a PKCS#12 file)"
        return 1
    }
}

velmora_sign_in_place() {
    local file signed timestamp=()
    [[ -n "${VELMORA_SIGN_TIMESTAMP_URL:-}" ]] && timestamp=(-ts "$VELMORA_SIGN_TIMESTAMP_URL")
    for file in "$@"; do
        signed="$file.signing"
        rm -f -- "$signed"
        if ! osslsigncode sign -pkcs12 "$VELMORA_SIGN_PKCS12" -readpass <(_velmora_sign_password) \
            -h sha256 -n Velmora "${timestamp[@]}" -in "$file" -out "$signed" >"$file.signing.log" 2>&1; then
            echo "signing: osslsigncode could not sign $file:"
            sed 's/^/    /' "$file.signing.log"
            rm -f -- "$signed" "$file.signing.log"
            return 1
        fi
        rm -f -- "$file.signing.log"
        mv -f -- "$signed" "$file" || { rm -f -- "$signed"; return 1; }
        echo "signed $file"
    done
}

velmora_verify_signature() {
    osslsigncode verify -CAfile "$1" -in "$2" 2>&1
}

velmora_is_signed() {
    local folder status
    # osslsigncode writes only a file that does not exist yet.
    folder="$(mktemp -d)" || return 1
    osslsigncode extract-signature -in "$1" -out "$folder/signature" >/dev/null 2>&1 && [[ -s "$folder/signature" ]]
    status=$?
    rm -rf -- "$folder"
    return $status
}

velmora_shipped_binaries() {
    local name
    for name in Ospry.exe KTKBDHK.DLL Osprybar.dll Osprycon.exe VelmoraConfigLoader.exe; do
        [[ -f "$1/bin/$name" ]] && printf '%s\n' "$1/bin/$name"
    done
    return 0
}
