#!/usr/bin/env bash
# Signs Windows binaries in place with Authenticode (SHA-256), with the certificate the environment gives
# (scripts/lib/signing.sh: VELMORA_SIGN_PKCS12 and its password). The installer's build runs it on the
# installer and its uninstaller; scripts/release.sh on every shipped binary before it is packed.
# Usage: scripts/sign-file.sh <file>...
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/signing.sh"
[[ $# -gt 0 ]] || { echo "usage: sign-file.sh <file>..." >&2; exit 2; }
velmora_signing_check >&2 || exit 1
velmora_sign_in_place "$@" >&2
