#!/bin/sh
# Signs release files (executables, DLLs, MSI packages) in place with
# osslsigncode (Authenticode, SHA-256) when a certificate is given, and
# leaves them as they are when none is:
#   KESTROVA_SIGN_PFX             the PKCS#12 file holding the certificate and its key
#   KESTROVA_SIGN_PASSWORD_FILE   a file holding the PKCS#12 file's password (empty
#                                 for a file without one); osslsigncode reads it
#                                 itself, so the password is never on a command
#                                 line, in the environment or in a log
#   KESTROVA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, so
#                                 that signatures outlive the certificate
# The build passes these from its cache variables of the same names, or
# takes them from its own environment.
#   sign-release.sh FILE...
set -eu
fail() { echo "sign-release: $*" >&2; exit 1; }

if [ -z "${KESTROVA_SIGN_PFX:-}" ]; then
    echo "sign-release: no certificate given (KESTROVA_SIGN_PFX): $# file(s) left unsigned"
    exit 0
fi
pfx="$KESTROVA_SIGN_PFX"
password_file="${KESTROVA_SIGN_PASSWORD_FILE:-}"
[ -r "$pfx" ] || fail "cannot read the certificate file $pfx"
[ -n "$password_file" ] || fail "KESTROVA_SIGN_PASSWORD_FILE is not set (an empty file for a certificate without a password)"
[ -r "$password_file" ] || fail "cannot read the password file $password_file"
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (scripts/setup.sh installs it)"

log=$(mktemp /tmp/kestrova-sign.XXXXXX)
trap 'rm -f "$log"' EXIT
for f in "$@"; do
    [ -f "$f" ] || fail "no such file: $f"
    rm -f "$f.signed"
    if ! osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n Kestrova \
            ${KESTROVA_SIGN_TIMESTAMP_URL:+-ts "$KESTROVA_SIGN_TIMESTAMP_URL"} \
            -in "$f" -out "$f.signed" >"$log" 2>&1; then
        rm -f "$f.signed"
        cat "$log" >&2
        fail "could not sign $f (wrong password, or not a certificate for code signing?)"
    fi
    mv -f "$f.signed" "$f"
    echo "sign-release: signed $(basename "$f")"
done
