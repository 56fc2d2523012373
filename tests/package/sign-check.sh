#!/bin/sh
# The release's signing step (scripts/sign-release.sh) with a certificate
# made here for the test (a CA and a code-signing certificate from openssl,
# in a password-protected PKCS#12 file): it signs both packages' executables
# and DLLs and both MSIs so that `osslsigncode verify` accepts them against
# that CA; the password reaches osslsigncode only through its file (never an
# argument, never in the output); a wrong password or a missing password file
# fails and leaves the file as it was; without a certificate nothing changes;
# a signed kestrova-cli.exe still runs, and a signed MSI still reads.
#   sign-check.sh VERSION I686_PACKAGE_DIR X86_64_PACKAGE_DIR WINE_RUN
set -eu
version="$1"; i686_dir="$2"; x86_64_dir="$3"; wine_run="$4"
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign-release.sh"
work=$(mktemp -d /tmp/kestrova-sign-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "sign check: $*" >&2; exit 1; }
real=$(command -v osslsigncode) || fail "osslsigncode missing: run scripts/setup.sh"
command -v openssl >/dev/null || fail "openssl missing: run scripts/setup.sh"
cd "$work"

# A CA of the test's own and a code-signing certificate it issued.
cat >cert.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Kestrova test CA
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
password='s3cret pass;word $HOME'
printf '%s\n' "$password" >password
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -config cert.cnf -extensions ca 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Kestrova test signer" 2>/dev/null
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 2 \
    -extfile cert.cnf -extensions signer 2>/dev/null
openssl pkcs12 -export -out signer.pfx -inkey signer.key -in signer.pem -certfile ca.pem -passout file:password
rm -f ca.key signer.key

# osslsigncode behind a shim that writes down every argument it is given.
mkdir bin
cat >bin/osslsigncode <<SHIM
#!/bin/sh
printf '%s\n' "\$@" >>"$work/arguments"
exec "$real" "\$@"
SHIM
chmod +x bin/osslsigncode

mkdir files
for arch in win32 win64; do
    dir=$i686_dir; [ $arch = win64 ] && dir=$x86_64_dir
    unzip -q "$dir/Kestrova-$version-$arch.zip" -d unzipped
    for f in Kestrova.exe kestrova-cli.exe W32N55.dll; do
        cp "unzipped/Kestrova-$version-$arch/$f" "files/$arch-$f"
    done
    cp "$dir/Kestrova-$version-$arch.msi" "files/$arch.msi"
done
set -- files/*
cp -R files originals
verify() { osslsigncode verify -CAfile ca.pem -in "$1" >verify.log 2>&1; }
for f; do verify "$f" && fail "$f verifies before signing"; done

# Without a certificate: nothing changes, and the build goes on.
env -u KESTROVA_SIGN_PFX sh "$sign" "$@" >out 2>&1 || fail "without a certificate the step fails: $(cat out)"
grep -q "left unsigned" out || fail "without a certificate the step does not say so: $(cat out)"
for f; do cmp -s "$f" "originals/${f#files/}" || fail "$f changed without a certificate"; done

run_sign() {  # password-file files...: the step's exit code; output in out
    pw="$1"; shift
    rc=0
    PATH="$work/bin:$PATH" KESTROVA_SIGN_PFX="$work/signer.pfx" KESTROVA_SIGN_PASSWORD_FILE="$pw" \
        sh "$sign" "$@" >out 2>&1 || rc=$?
    return $rc
}
no_password_seen() {
    grep -qF "$password" out && fail "the password is in the step's output"
    [ ! -f arguments ] || ! grep -qF "$password" arguments || fail "the password was on osslsigncode's command line"
    return 0
}

# A wrong password, a missing password file: fail, the file as it was.
printf 'not it\n' >wrong
run_sign "$work/wrong" files/win64-kestrova-cli.exe && fail "a wrong password signed: $(cat out)"
no_password_seen
run_sign "$work/missing" files/win64-kestrova-cli.exe && fail "a missing password file signed: $(cat out)"
grep -q "password file" out || fail "a missing password file is not named: $(cat out)"
cmp -s files/win64-kestrova-cli.exe originals/win64-kestrova-cli.exe || fail "a failed signing changed the file"
ls files | grep -q '\.signed$' && fail "a failed signing left a partial file"

# Signing for real.
rm -f arguments
run_sign "$work/password" "$@" || fail "signing failed: $(cat out)"
no_password_seen
grep -qx -- -readpass arguments || fail "osslsigncode was not given the password file: $(cat arguments)"
n=0
for f; do
    verify "$f" || fail "$f does not verify after signing: $(cat verify.log)"
    grep -q "Signature verification: ok" verify.log || fail "$f: $(cat verify.log)"
    grep -q "Kestrova test signer" verify.log || fail "$f is not signed by the test's certificate"
    n=$((n + 1))
done
[ "$n" = 8 ] || fail "signed $n files, expected 8"
osslsigncode verify -in files/win64-kestrova-cli.exe >verify.log 2>&1 &&
    grep -q "Signature verification: ok" verify.log && grep -q "^Succeeded" verify.log &&
    fail "a signature from an unknown CA verified without its CA file"
msiinfo export files/win64.msi Property >/dev/null || fail "the signed MSI cannot be read"
msiinfo streams files/win64.msi | grep -q DigitalSignature || fail "the signed MSI has no DigitalSignature stream"

# The signed command-line program still starts, with the signed DLL.
mkdir run
cp files/win64-kestrova-cli.exe run/kestrova-cli.exe
cp files/win64-W32N55.dll run/W32N55.dll
out=$("$wine_run" run/kestrova-cli.exe --version 2>&1 | tr -d '\r') || fail "the signed kestrova-cli.exe does not run: $out"
echo "$out" | grep -qF "$version" || fail "the signed kestrova-cli.exe says: $out"
echo "sign check: $n files signed and verified (exes, DLLs, MSIs of both architectures)"
