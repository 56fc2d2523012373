#!/bin/sh
# The i686 build on a wire, end to end, in a full virtual machine: raw frames
# do not pass qemu's user-mode emulation, and these kernels refuse 32-bit
# code, so a Debian 12 guest (Debian's kernel, 32-bit Wine, the native
# libpcap) runs under qemu-system-x86_64 without hardware acceleration. In
# it, on private segments (veth pairs in network namespaces of the guest's
# own), against the camera simulator:
#   - the i686 window tests on a wire (wire_tests.exe: the finder view lists
#     every simulated camera; "Apply" and "Submit" reach the camera the form
#     shows, with what the form holds, and no other), and what the window
#     says after "Apply" (cameras that restart, one that ignores the set),
#   - the i686 Kestrova.exe lists the simulated cameras in its window,
#   - the i686 kestrova-cli.exe lists, sets and verifies (cli_wire.sh).
#
#   scripts/i686-wire.sh            build what is missing, run
#   scripts/i686-wire.sh --image    only build the guest image
#
# Builds what it runs (build/native for the simulator, build/i686), and the
# guest's image once, cached in build/i686/vm (remove that folder to build it
# again). Needs root, the packages of scripts/setup-i686.sh --vm and the
# Debian archive (for the image). Prints the guest's console, ends with
# "i686-wire: PASS" (exit 0) or "i686-wire: FAIL" (exit 1) and the minutes
# taken. Never sends anything on the machine's interfaces: the guest has no
# network device at all.
#
# Debian 12's 32-bit Wine hands every received frame back with lengths that
# are not its own (its wpcap.so and the system's libpcap disagree on the
# header's layout): the guest preloads the mend of tools/emufix/pcapheader.c
# into its Wine (bench/RESULTS.md has the last run).
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
say() { echo "i686-wire: $*"; }
started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started )) s"; }

[ "$(id -u)" = 0 ] || { say "needs root"; exit 1; }
./scripts/setup-i686.sh --vm

vm="$repo/build/i686/vm"
image="$vm/debian12-wine32.img"
mkdir -p "$vm"

# The guest's image, once: Debian 12 with its kernel, 32-bit Wine and what
# the segment scripts use; its init runs the run's script from the second
# disk and powers the machine off.
if [ ! -f "$vm/image.done" ]; then
    say "building the guest image (once; about 5 minutes)"
    rootfs="$vm/rootfs"
    cleanup_chroot() {
        for m in proc sys dev/pts dev; do umount "$rootfs/$m" 2>/dev/null || true; done
    }
    trap cleanup_chroot EXIT
    rm -rf "$rootfs" "$image"
    debootstrap --variant=minbase \
        --include=linux-image-amd64,iproute2,procps,psmisc,xvfb,xauth,libpcap0.8,libstdc++6,kmod,udev \
        bookworm "$rootfs" http://deb.debian.org/debian >"$vm/debootstrap.log" 2>&1 ||
        { tail -n 20 "$vm/debootstrap.log"; say "debootstrap failed"; exit 1; }
    mount -t proc proc "$rootfs/proc"
    mount -t sysfs sys "$rootfs/sys"
    mount --bind /dev "$rootfs/dev"
    mount --bind /dev/pts "$rootfs/dev/pts"
    chroot "$rootfs" sh -ec '
        export DEBIAN_FRONTEND=noninteractive
        dpkg --add-architecture i386
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends wine32:i386 libpcap0.8:i386 >/dev/null
        apt-get clean
    ' >"$vm/wine32.log" 2>&1 || { tail -n 20 "$vm/wine32.log"; say "installing wine32 in the guest failed"; exit 1; }
    cleanup_chroot
    trap - EXIT
    cat >"$rootfs/sbin/kestrova-init" <<'EOF'
#!/bin/sh
# The guest's whole life: the run's script from the second disk, its exit
# code on the console, then power off.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm /run /tmp /payload
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mountpoint -q /run || mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount /dev/vdb /payload
ip link set lo up
sh /payload/run-guest.sh </dev/null >/dev/console 2>&1
echo "guest: exit code $?" >/dev/console
umount /payload
sync
echo 1 >/proc/sys/kernel/sysrq
echo o >/proc/sysrq-trigger
sleep 60
EOF
    chmod 755 "$rootfs/sbin/kestrova-init"
    cp -L "$rootfs/vmlinuz" "$vm/vmlinuz"
    cp -L "$rootfs/initrd.img" "$vm/initrd.img"
    mke2fs -q -t ext4 -d "$rootfs" -L kestrova-guest "$image" 4G
    rm -rf "$rootfs"
    touch "$vm/image.done"
    say "guest image ready after $(elapsed)"
fi

[ "${1:-}" != --image ] || exit 0

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6
for preset in native i686; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs" >/dev/null
done

# The 32-bit prefix, made here under user-mode emulation (the same Wine as
# the guest's; making it inside the guest takes minutes).
KESTROVA_PREFIX_ONLY=1 build/i686/wine-run.sh

# The run's disk: the scripts, the i686 programs and tests, the prefix, the
# simulator.
payload="$vm/payload"
rm -rf "$payload" "$vm/payload.img"
mkdir -p "$payload/repo" "$payload/build/bin" "$payload/build/tests/wire"
cp -r scripts tests "$payload/repo/"
cp build/i686/bin/Kestrova.exe build/i686/bin/kestrova-cli.exe build/i686/bin/W32N55.dll \
   build/i686/bin/kprobe.exe "$payload/build/bin/"
cp build/i686/tests/wire/wire_tests.exe build/i686/tests/wire/*.dll "$payload/build/tests/wire/"
cp -a build/i686/wineprefix "$payload/build/wineprefix"
cp -r build/i686/emufix "$payload/build/emufix"
cp build/native/camsim/camsim "$payload/camsim"
cp scripts/i686-wire-guest.sh "$payload/run-guest.sh"
mke2fs -q -t ext4 -d "$payload" -L kestrova-run "$vm/payload.img" 2G

say "booting the guest (no acceleration; the run takes several minutes)"
console="$vm/console.log"
# No network device: the guest's only segments are its own veth pairs.
timeout 5400 qemu-system-x86_64 -accel tcg -cpu max,-smap -smp 2 -m 3072 \
    -kernel "$vm/vmlinuz" -initrd "$vm/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 init=/sbin/kestrova-init quiet" \
    -drive "file=$image,format=raw,if=virtio,snapshot=on" \
    -drive "file=$vm/payload.img,format=raw,if=virtio" \
    -nic none -nographic -no-reboot -serial "file:$console" -monitor none || true
# The console without the kernel's messages and the terminal's escapes
# (Wine's console writes a space as "erase, cursor right"), then each part's
# verdict.
tr -d '\r' <"$console" | sed 's/\x1b\[[0-9]*C/ /g; s/\x1b\[[0-9;?]*[a-zA-Z]//g' | grep -v '^\[ *[0-9.]*\] ' || true
echo "i686-wire: parts:"
tr -d '\r' <"$console" | grep -E '^--- i686-guest: ' || true
minutes=$(( ($(date +%s) - started + 30) / 60 ))
if tr -d '\r' <"$console" | grep -qx "guest: exit code 0"; then
    say "PASS ($(elapsed), about $minutes min)"
    exit 0
fi
say "FAIL ($(elapsed), about $minutes min); console: $console"
exit 1
