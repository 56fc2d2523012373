#!/bin/sh
# Turns a fresh Debian 12 machine (as root) into one that can build, test and
# demo Kestrova. Safe to run again: it installs only what is missing.
# With --i686 (or KESTROVA_I686=1) it also makes the machine run the i686
# build's tests under emulation (scripts/setup-i686.sh; scripts/test.sh
# always asks for that).
set -eu

PACKAGES="
cmake make ninja-build git zip unzip file
g++ clang llvm libclang-rt-14-dev
g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-x86-64-dev mingw-w64-i686-dev binutils-mingw-w64
googletest
wine wine64 libwine
libpcap0.8 libpcap0.8-dev
libcli11-dev nlohmann-json3-dev libsqlite3-dev sqlite3
xvfb x11-utils imagemagick
iproute2 tcpdump procps psmisc
tshark help2man libcap2-bin dpkg-dev lintian
msitools wixl osslsigncode openssl
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "setup: installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # tshark must not ask whether ordinary users may capture: they may not.
    echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

if [ "${1:-}" = --i686 ] || [ -n "${KESTROVA_I686:-}" ]; then
    "$(dirname "$0")/setup-i686.sh"
fi
