#!/bin/sh
# Runs a test command beside another test's virtual display and fails when
# the command took that display over or removed it. Tests run side by side,
# each on a display of its own that its programs reach through the socket
# file /tmp/.X11-unix/X<n> (they run in network namespaces of their own,
# where the servers' other sockets cannot be seen). A server started inside
# a namespace of its own sees no other server, takes display :0 whoever has
# it, points that file at itself and removes it when it ends: the other
# test's programs then open the wrong display, or none, and fail in ways
# that name anything but the display.
#   keeps-displays.sh COMMAND [ARGUMENTS...]
# The command runs as ctest would run it, in a network namespace standing
# for the machine's, whose first display (:0) is the other test's; the
# socket files live in a directory of this run's own, so no display of the
# machine is touched.
set -eu
if [ -z "${KESTROVA_DISPLAY_KEEPER:-}" ]; then
    KESTROVA_DISPLAY_KEEPER=1 exec unshare --mount --propagation private --net -- sh "$0" "$@"
fi
fail() { echo "keeps-displays: $*" >&2; exit 1; }
mount -t tmpfs tmpfs /tmp/.X11-unix || fail "cannot give the run a socket directory of its own"
ip link set lo up 2>/dev/null || true
work=$(mktemp -d /tmp/kestrova-keeper.XXXXXX)
other_pid=""
cleanup() {
    [ -z "$other_pid" ] || kill "$other_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The other test's display, of a size no test uses, so that it is known
# again; the first server in this namespace, so :0.
Xvfb -displayfd 3 -screen 0 640x400x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
other_pid=$!
n=0
while [ ! -s "$work/display" ] && kill -0 "$other_pid" 2>/dev/null && [ "$n" -lt 400 ]; do
    n=$((n + 1))
    sleep 0.05
done
[ "$(cat "$work/display" 2>/dev/null)" = 0 ] || { cat "$work/xvfb.log" >&2; fail "the other display is not :0"; }

# What a program of the other test finds on its display: it opens it from a
# network namespace of its own, through the socket file.
other_display() {
    unshare --net -- xdpyinfo -display :0 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p'
}
[ "$(other_display)" = 640x400 ] || fail "the other display cannot be opened to begin with"

status=0
"$@" || status=$?
seen=$(other_display)
[ "$seen" = 640x400 ] || fail "after the test, a program on the other test's display finds ${seen:-no display}"
exit "$status"
