#!/bin/sh
# Makes this Debian 12 machine (as root) able to run the i686 build's tests:
# these kernels refuse 32-bit code, so 32-bit Wine runs under qemu's
# user-mode emulation. Installs from Debian:
#   - qemu-user-static from bookworm-backports (bookworm's qemu 7.2 takes
#     80-95 s to start one program under Wine, 10.x about 0.3 s), adding that
#     suite to the apt sources when missing;
#   - wine32:i386 (after dpkg --add-architecture i386), with every i386
#     library at the very version of its installed amd64 twin wherever the
#     archive still has it, so that installing it upgrades neither libc6 nor
#     the rest of the machine; a library whose installed amd64 version the
#     archive no longer holds is raised to the archive's (the list is
#     printed), and a plan that would change libc6 is refused;
#   - gcc-i686-linux-gnu, which builds the fixes preloaded into 32-bit Wine
#     (gcc-multilib would upgrade libc6);
# and registers qemu-i386 for i386 ELF programs in binfmt_misc with the F
# flag (the interpreter is opened once, at registration, so it also serves
# network namespaces and private mounts). Safe to run again: it does only
# what is missing. Called by scripts/test.sh always, by scripts/setup.sh
# when asked (--i686 or KESTROVA_I686=1).
#
# With --vm it also installs what scripts/i686-wire.sh needs to build and
# boot its virtual machine: debootstrap and qemu-system-x86 (bookworm's).
set -eu

say() { echo "setup-i686: $*"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

export DEBIAN_FRONTEND=noninteractive
updated=""
apt_update() {
    [ -z "$updated" ] || return 0
    apt-get update -qq
    updated=1
}

# bookworm-backports: the apt sources name it, or a file of ours does.
if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "adding bookworm-backports to the apt sources"
    cat >/etc/apt/sources.list.d/kestrova-bookworm-backports.sources <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    updated=""
    apt_update
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture"
    dpkg --add-architecture i386
    updated=""
    apt_update
fi

# qemu 10 from backports (the package of that name there brings qemu-user,
# whose programs are static).
qemu_major() { /usr/bin/qemu-i386 --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\).*/\1/p'; }
if [ "$(qemu_major)" = "" ] || [ "$(qemu_major)" -lt 8 ]; then
    apt_update
    say "installing qemu-user-static from bookworm-backports"
    apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user-static >/dev/null
fi
[ "$(qemu_major)" -ge 8 ] || { say "qemu-i386 8 or later is needed, found: $(/usr/bin/qemu-i386 --version | head -n 1)"; exit 1; }

if ! installed gcc-i686-linux-gnu || ! installed libc6-dev-i386-cross; then
    apt_update
    say "installing gcc-i686-linux-gnu"
    apt-get install -y -qq --no-install-recommends gcc-i686-linux-gnu libc6-dev-i386-cross >/dev/null
fi

if ! installed wine32:i386; then
    apt_update
    # The i386 packages apt would bring, then each at its amd64 twin's
    # installed version when the archive has it (Multi-Arch: same packages
    # must match their twin, or apt upgrades the twin and what needs it).
    plan=$(apt-get install -s --no-install-recommends wine32:i386 | awk '/^Inst/ && /i386\]/ {print $2}' | sort -u)
    [ -n "$plan" ] || { say "apt plans no i386 package for wine32:i386"; exit 1; }
    wanted=""; raised=""
    for pkg in $plan; do
        name=${pkg%:i386}
        twin=$(dpkg-query -W -f='${db:Status-Abbrev}|${Version}|${Multi-Arch}' "$name:amd64" 2>/dev/null || true)
        case "$twin" in
            ii*"|same")
                version=$(echo "$twin" | cut -d'|' -f2)
                if apt-cache madison "$pkg" | awk -F'|' '{gsub(/ /, "", $2); print $2}' | grep -qxF "$version"; then
                    wanted="$wanted $pkg=$version"
                else
                    wanted="$wanted $pkg"; raised="$raised $name"
                fi ;;
            *) wanted="$wanted $pkg" ;;
        esac
    done
    # shellcheck disable=SC2086  # package words
    changes=$(apt-get install -s --no-install-recommends $wanted | awk '/^Inst/ && !/i386\]/ {print $2}' | sort -u | tr '\n' ' ')
    case " $changes " in
        *" libc6 "*|*" libc-bin "*)
            say "installing wine32:i386 would change the machine's C library; refused. amd64 changes: $changes"
            exit 1 ;;
    esac
    [ -z "$raised" ] || say "installed amd64 versions no longer in the archive, raised with their i386 twins:$raised"
    [ -z "$changes" ] || say "amd64 packages upgraded with them: $changes"
    say "installing wine32:i386 ($(echo "$wanted" | wc -w) i386 packages)"
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $wanted >/dev/null
fi

# binfmt_misc: i386 ELF executables (and the Wine loader) go to qemu-i386.
binfmt=/proc/sys/fs/binfmt_misc
[ -f "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/kestrova-i386"
if [ ! -f "$entry" ] || ! grep -qx "interpreter /usr/bin/qemu-i386" "$entry" || ! grep -q "^flags: .*F" "$entry"; then
    # Another registration for the same magic (qemu-user-binfmt's, without F)
    # would shadow ours where its interpreter path is not visible.
    for other in "$binfmt"/qemu-i386 "$entry"; do
        [ ! -f "$other" ] || echo -1 >"$other"
    done
    say "registering qemu-i386 for i386 programs"
    printf '%s' ':kestrova-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' >"$binfmt/register"
fi

# A 32-bit program starts (the Wine loader itself answers without a prefix).
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    say "the 32-bit Wine loader does not start under emulation"
    exit 1
fi

if [ "${1:-}" = --vm ]; then
    for pkg in debootstrap qemu-system-x86; do
        if ! installed "$pkg"; then
            apt_update
            say "installing $pkg"
            apt-get install -y -qq --no-install-recommends "$pkg" >/dev/null
        fi
    done
fi
