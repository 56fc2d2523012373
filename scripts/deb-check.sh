#!/bin/sh
# Checks the kestrova-cli Debian package: its name, its control fields (the
# Depends line exactly what dpkg-shlibdeps finds in the program, and the
# adduser the postinst uses), exactly the expected files (stripped program
# built with Debian's hardening flags, man page made from --help with the
# sections readers look for, bash completion, copyright
# in Debian's machine-readable form holding the licence, changelog), the
# md5sums of every file, that lintian finds no error and no warning, and, as
# root, that it installs: the program
# runs, belongs to the group kestrova (mode 0750) with the raw-frame
# capability, members of the group may run it and others may not, and a
# member (not root) finds the simulator's cameras on a private segment; then
# it is removed again.
#   deb-check.sh DEB VERSION CAMSIM SEGMENT_SH
set -eu
deb="$1"
version="$2"
camsim="$3"
segment="$4"
work=$(mktemp -d /tmp/kestrova-deb.XXXXXX)
installed=0
id="deb$$"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    "$segment" down "$id" 2>/dev/null || true
    [ "$installed" = 0 ] || dpkg --purge kestrova-cli >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "deb check: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
[ -f "$deb" ] || fail "missing $deb"
[ "$(basename "$deb")" = "kestrova-cli_${version}_$arch.deb" ] || fail "named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = kestrova-cli ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture: $(dpkg-deb -f "$deb" Architecture)"
dpkg-deb -f "$deb" Depends | grep -q 'libpcap0\.8' || fail "libpcap not declared: $(dpkg-deb -f "$deb" Depends)"
# The completion it installs works only where bash-completion is.
dpkg-deb -f "$deb" Suggests | grep -qx 'bash-completion' || fail "bash-completion not suggested: $(dpkg-deb -f "$deb" Suggests)"
dpkg-deb -I "$deb" postinst | grep -q 'setcap cap_net_raw+ep' || fail "no postinst that sets the capability"
case "$(dpkg-deb -f "$deb" Maintainer)" in
    *@localhost*|*@localhost.*|"") fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)" ;;
esac

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $2, $6 }' | LC_ALL=C sort | tr '\n' ';')
expected="root/root ./etc/default/kestrova-watch;root/root ./lib/systemd/system/kestrova-watch@.service;root/root ./usr/bin/kestrova-cli;root/root ./usr/share/bash-completion/completions/kestrova-cli;root/root ./usr/share/doc/kestrova-cli/README.Debian.gz;root/root ./usr/share/doc/kestrova-cli/changelog.gz;root/root ./usr/share/doc/kestrova-cli/copyright;root/root ./usr/share/man/man1/kestrova-cli.1.gz;"
[ "$files" = "$expected" ] || fail "contents: $files"

dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/kestrova-cli"
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file -b "$program")"

# The libraries the program needs, with the versions whose symbols it uses:
# what dpkg-shlibdeps finds in it now, then adduser for the postinst.
mkdir -p "$work/shlibs/debian"
printf 'Source: kestrova\n\nPackage: kestrova-cli\nArchitecture: any\n' > "$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$program" 2>"$work/shlibs.err") ||
    { cat "$work/shlibs.err" >&2; fail "dpkg-shlibdeps failed"; }
shlibs=${shlibs#shlibs:Depends=}
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no libraries"
[ "$(dpkg-deb -f "$deb" Depends)" = "$shlibs, adduser" ] ||
    fail "Depends: $(dpkg-deb -f "$deb" Depends); dpkg-shlibdeps says: $shlibs (and adduser for the postinst)"
echo "$shlibs" | grep -q 'libc6 (>= 2\.[0-9]*)' || fail "no versioned libc6 in: $shlibs"

# Debian's hardening: bound early and read-only relocations, the stack
# protector, fortified functions.
readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program is not linked with -z now"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program is not linked with -z relro"
nm -D "$program" | grep -q '__stack_chk_fail' || fail "the program has no stack protector"
nm -D "$program" | grep -q '__[a-z]*_chk@' || fail "the program uses no fortified function"

# md5sums: one line per file, each matching.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums > "$work/md5sums" || fail "no md5sums"
[ "$(wc -l < "$work/md5sums")" = "$(echo "$expected" | tr ';' '\n' | grep -c .)" ] ||
    fail "md5sums: $(cat "$work/md5sums")"
(cd "$work/root" && md5sum --quiet -c "$work/md5sums") || fail "md5sums do not match the files"

doc="$work/root/usr/share/doc/kestrova-cli"
zcat "$doc/changelog.gz" | head -1 | grep -q "^kestrova-cli ($version) " || fail "changelog: $(zcat "$doc/changelog.gz" | head -1)"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable form"
# The licence's text, in the copyright's field continuation lines (" ." for a blank line).
sed -n '/^Permission is hereby granted/,$p' "$(dirname "$0")/../LICENSE" | sed 's/^$/./' > "$work/licence"
sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright" | sed 's/^ //' > "$work/copyright-licence"
cmp -s "$work/licence" "$work/copyright-licence" || fail "copyright does not hold the licence's text"

# Debian's own checker: no error, no warning (informational tags are shown).
command -v lintian > /dev/null || fail "lintian missing (scripts/setup.sh installs it)"
if ! lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.txt" 2> "$work/lintian.err"; then
    cat "$work/lintian.txt" "$work/lintian.err" >&2
    fail "lintian finds errors or warnings"
fi
[ ! -s "$work/lintian.txt" ] || cat "$work/lintian.txt"
"$program" --help > "$work/help.txt" || fail "the packaged program's --help fails"
"$program" --help-all > "$work/help-all.txt" || fail "the packaged program's --help-all fails"
zcat "$work/root/usr/share/man/man1/kestrova-cli.1.gz" > "$work/page.1"
grep -q '^\.TH KESTROVA-CLI "1"' "$work/page.1" || fail "the man page has no title line"
# Every option the full help names is on the page (groff escapes "-" as "\-").
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help-all.txt" | sort -u); do
    grep -q -- "$(echo "$option" | sed 's/-/\\\\-/g')" "$work/page.1" || fail "the man page lacks $option"
done
# The sections readers look for, in this order, and no line help2man joined
# wrongly (a heading run into a paragraph, a check's type text).
sections=$(grep '^\.SH ' "$work/page.1" | sed 's/^\.SH //; s/"//g' | tr '\n' ';')
[ "$sections" = "NAME;SYNOPSIS;DESCRIPTION;OPTIONS;COMMANDS;EXIT STATUS;ENVIRONMENT;FILES;EXAMPLES;SEE ALSO;" ] ||
    fail "the man page's sections: $sections"
for command in adapters list set assign apply wifi-scan wifi-set watch history drift; do
    grep -q "^\.SS \"$command " "$work/page.1" || fail "the man page has no sub-section for $command"
done
for word in KESTROVA_WIFI_KEY KESTROVA_PPPOE_PASSWORD 'mac,ip,result,detail,wanted_ip' 'pppoe_user' 'kestrova\\-watch@'; do
    grep -q -- "$word" "$work/page.1" || fail "the man page does not mention $word"
done
if grep -nE 'Positionals:|Options:|Subcommands?:|INT:|TEXT|FLOAT|in \[|[a-z] (Options|Commands):' "$work/page.1" > "$work/mangled"; then
    cat "$work/mangled" >&2
    fail "the man page has mangled lines"
fi
zcat "$doc/README.Debian.gz" | grep -q 'adduser USER kestrova' || fail "README.Debian does not say how to join the group"
# The service: as the unprivileged user with raw frames its one capability,
# its database in its state folder, and its options in a conffile.
unit="$work/root/lib/systemd/system/kestrova-watch@.service"
for setting in 'User=kestrova' 'Group=kestrova' 'AmbientCapabilities=CAP_NET_RAW' 'CapabilityBoundingSet=CAP_NET_RAW' \
    'NoNewPrivileges=yes' 'ProtectSystem=strict' 'StateDirectory=kestrova' \
    'ExecStart=/usr/bin/kestrova-cli -q watch -i %i --db /var/lib/kestrova/%i.db $WATCH_OPTIONS'; do
    grep -qxF "$setting" "$unit" || fail "the unit lacks $setting"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/default/kestrova-watch ||
    fail "/etc/default/kestrova-watch is not a conffile"
completion="$work/root/usr/share/bash-completion/completions/kestrova-cli"
bash -n "$completion" || fail "the bash completion does not parse"
grep -q 'complete -F _kestrova_cli kestrova-cli' "$completion" || fail "the bash completion does not complete kestrova-cli"
echo "deb check: $(basename "$deb") named, declared (Depends: $shlibs, adduser) and filled as expected; lintian clean"

if [ "$(id -u)" != 0 ]; then
    echo "deb check: installing needs root, skipped"
    exit 77
fi
if dpkg-query -W -f='${Status}' kestrova-cli 2>/dev/null | grep -q 'install ok installed'; then
    echo "deb check: kestrova-cli is installed on this machine already; not touching it, install skipped"
    exit 77
fi

# dpkg waits for nobody: another installer may hold its lock for a while.
n=0
installed=1
until dpkg -i "$deb" > "$work/dpkg.log" 2>&1; do
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
    n=$((n + 1))
    [ "$n" -lt 600 ] || fail "the dpkg lock stayed taken for 5 minutes"
    sleep 0.5
done
command -v kestrova-cli | grep -qx /usr/bin/kestrova-cli || fail "kestrova-cli not on the PATH after install"
kestrova-cli --help > "$work/installed-help.txt" || fail "kestrova-cli --help fails after install"
cmp -s "$work/installed-help.txt" "$work/help.txt" || fail "installed --help differs from the package's"
[ "$(stat -c '%U:%G %a' /usr/bin/kestrova-cli)" = "root:kestrova 750" ] ||
    fail "installed as $(stat -c '%U:%G %a' /usr/bin/kestrova-cli)"
getcap /usr/bin/kestrova-cli | grep -q 'cap_net_raw[=+]ep' || fail "no raw-frame capability: $(getcap /usr/bin/kestrova-cli)"
runuser -u nobody -g kestrova -- kestrova-cli --help > /dev/null || fail "a member of the group kestrova cannot run it"
if runuser -u nobody -- kestrova-cli --help > /dev/null 2>&1; then
    fail "a user outside the group kestrova can run it"
fi

# The capability at work: a member of the group, not root, lists the cameras
# of a private segment; the same program without the capability cannot.
"$segment" up "$id" || fail "segment up"
ip netns exec "kc-$id" "$camsim" --iface "kv1-$id" --count 3 --ready "$work/ready" --log "$work/sim.log" > /dev/null &
sim_pid=$!
n=0
until [ -f "$work/ready" ]; do
    n=$((n + 1))
    [ "$n" -lt 600 ] || fail "simulator not ready"
    sleep 0.05
done
ip netns exec "kh-$id" runuser -u nobody -g kestrova -- kestrova-cli list -i "kv0-$id" --expect 3 --wait 20000 \
    --format csv > "$work/list.csv" 2> "$work/list.err" || { cat "$work/list.err" >&2; fail "a member of the group cannot list"; }
[ "$(grep -ci '^02:4b:' "$work/list.csv")" = 3 ] || fail "a member of the group listed: $(cat "$work/list.csv")"
cp /usr/bin/kestrova-cli "$work/uncapable"
chmod 0755 "$work" "$work/uncapable"
if ip netns exec "kh-$id" runuser -u nobody -g kestrova -- "$work/uncapable" list -i "kv0-$id" --wait 1000 \
    > /dev/null 2> "$work/uncapable.err"; then
    fail "the program lists without the capability: the test proves nothing"
fi
grep -q 'Operation not permitted' "$work/uncapable.err" || fail "without the capability: $(cat "$work/uncapable.err")"

# The service as systemd runs it: the user kestrova, raw frames as its one
# (ambient) capability, no new privileges; its history kept in its state
# folder and readable by history. systemd itself does not run here, so
# setpriv gives the process what the unit gives it.
getent passwd kestrova > /dev/null || fail "no user kestrova for the service"
if command -v systemd-analyze > /dev/null; then
    systemd-analyze verify --man=no kestrova-watch@kv0-$id.service > "$work/verify.txt" 2>&1 ||
        { cat "$work/verify.txt" >&2; fail "systemd-analyze verify finds faults in the unit"; }
    ! grep -v 'sys-subsystem-net-devices' "$work/verify.txt" | grep -q . ||
        { cat "$work/verify.txt" >&2; fail "systemd-analyze verify has something to say about the unit"; }
fi
state="$work/state"
mkdir -p "$state" && chown kestrova:kestrova "$state" && chmod 0750 "$state"
ip netns exec "kh-$id" setpriv --reuid kestrova --regid kestrova --init-groups --inh-caps +net_raw \
    --ambient-caps +net_raw --bounding-set -all,+net_raw --no-new-privs -- \
    /usr/bin/kestrova-cli -q watch -i "kv0-$id" --db "$state/kv0.db" --interval 1 > "$work/watch.out" 2> "$work/watch.err" &
watch_pid=$!
n=0
until [ "$(grep -c ' appeared ' "$work/watch.out" 2>/dev/null)" = 3 ]; do
    n=$((n + 1))
    kill -0 "$watch_pid" 2>/dev/null || { cat "$work/watch.err" >&2; fail "the service's watcher ended"; }
    [ "$n" -lt 1200 ] || { kill "$watch_pid"; fail "the service's watcher saw $(cat "$work/watch.out")"; }
    sleep 0.05
done
kill -TERM "$watch_pid"
wait "$watch_pid" || fail "the watcher ended on SIGTERM with $?"
[ "$(kestrova-cli history --db "$state/kv0.db" --format csv --no-header | grep -c ',appeared,')" = 3 ] ||
    fail "the service's history: $(kestrova-cli history --db "$state/kv0.db" 2>&1)"
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
dpkg -r kestrova-cli > /dev/null || fail "dpkg -r failed"
[ ! -e /usr/bin/kestrova-cli ] || fail "the program stays after dpkg -r"
dpkg --purge kestrova-cli > /dev/null
installed=0
echo "deb check: installs (group kestrova, mode 0750, cap_net_raw; a member lists cameras; the watch service verified and run as it runs), removes cleanly"
