#!/bin/sh
# Wire test of kestrova-cli on a private segment against the camera
# simulator: every command's main path, the three verification outcomes, a
# plan with bad lines, secrets kept out of the output (and, under Wine, out
# of the trace), exit codes, and watch seeing cameras appear, change and go
# silent until Ctrl+C ends it.
#
#   cli_wire.sh native CLI CAMSIM SEGMENT_SH
#   cli_wire.sh wine   CLI.EXE CAMSIM SEGMENT_SH WINEPREFIX_TEMPLATE
#
# Needs root (namespaces, raw sockets); exits 77 (skipped) otherwise.
set -u
mode="$1"; cli="$2"; camsim="$3"; segment="$4"; template="${5:-}"

if [ "$(id -u)" != 0 ]; then
    echo "cli_wire: needs root, skipped"
    exit 77
fi

id="clw$$"
work=$(mktemp -d /tmp/cli-wire.XXXXXX)
sim_pid=""
watch_pid=""
prefix="$work/prefix"

cleanup() {
    for pid in $watch_pid $sim_pid; do
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ "$mode" = wine ] && [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null
    fi
    "$segment" down "$id"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "cli_wire ($mode): FAIL: $*" >&2
    for f in out err; do
        [ -f "$work/$f" ] && { echo "--- $f:" >&2; tail -n 20 "$work/$f" >&2; }
    done
    [ -f "$work/sim.log" ] && { echo "--- simulator log:" >&2; tail -n 10 "$work/sim.log" >&2; }
    exit 1
}

# Polls a condition every 0.1 s for at most $1 seconds.
wait_until() {
    limit=$(( $1 * 10 ))
    shift
    n=0
    while ! eval "$@"; do
        n=$((n + 1))
        [ "$n" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

# Files as the program names them: Wine reaches the host's / as Z:.
path() { if [ "$mode" = wine ]; then echo "Z:$1"; else echo "$1"; fi; }

# Runs the program in the host-side namespace; output in $work/out and
# $work/err (line ends normalised), exit code in $rc.
cli() {
    if [ "$mode" = wine ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="${CLI_WINEDEBUG:--all}" \
            /usr/lib/wine/wine64 "$cli" "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null
    else
        ip netns exec "kh-$id" "$cli" "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null
    fi
    rc=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
    tr -d '\r' <"$work/err.raw" >"$work/err"
}

expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit code $rc, expected $1"; }
expect_out() { grep -q -- "$1" "$work/out" || fail "$2: standard output lacks \"$1\""; }
expect_err() { grep -q -- "$1" "$work/err" || fail "$2: standard error lacks \"$1\""; }

start_sim() {
    stop_sim
    rm -f "$work/ready" "$work/dump.txt" "$work/sim.log"
    ip netns exec "kc-$id" "$camsim" --iface "kv1-$id" --count 12 --seed 5 --dump "$work/dump.txt" \
        --ready "$work/ready" --log "$work/sim.log" "$@" >/dev/null &
    sim_pid=$!
    wait_until 30 '[ -s "$work/ready" ]' || fail "the simulator did not get ready"
}

stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
        sim_pid=""
    fi
}

sets_received() { grep -c "set-network camera" "$work/sim.log"; }
camera_line() { grep "^camera mac=$1 " "$work/dump.txt"; }

"$camsim" --print-cameras --count 12 --seed 5 >"$work/cameras.txt" || fail "camsim --print-cameras"
mac() { sed -n "$1{s/^camera mac=\([^ ]*\) .*/\1/p}" "$work/camera_lines"; }
grep '^camera ' "$work/cameras.txt" >"$work/camera_lines"
m1=$(mac 1); m2=$(mac 2); m3=$(mac 3); m4=$(mac 4); m5=$(mac 5); m6=$(mac 6); m7=$(mac 7)
upper() { echo "$1" | tr a-f A-F; }

"$segment" up "$id" || fail "segment"
if [ "$mode" = wine ]; then
    [ -f "$template/system.reg" ] || fail "no initialised wine prefix at $template"
    cp -a "$template" "$prefix"
fi

start_sim --ignore-sets "$m2" --partial-sets "$m3"

# adapters: the one adapter of the namespace, loopback left out.
cli adapters --format csv
expect_rc 0 adapters
[ "$(wc -l <"$work/out")" = 2 ] || fail "adapters: expected a header and one adapter"
kv0_mac=$(ip netns exec "kh-$id" cat "/sys/class/net/kv0-$id/address" | tr a-f A-F)
expect_out ",$kv0_mac," adapters

# list: JSON with every camera, the count on standard error; CSV with a header.
cli list -i 0 --wait 1500 --format json
expect_rc 0 "list json"
[ "$(grep -c '"mac":' "$work/out")" = 12 ] || fail "list json: expected 12 cameras"
expect_err "^12 cameras$" "list json"
cli list --wait 1500 --format csv --sort mac
expect_rc 0 "list csv"
head -n 1 "$work/out" | grep -qx "mac,ip,mask,gateway,wifi,status,name,port" || fail "list csv: header"
[ "$(wc -l <"$work/out")" = 13 ] || fail "list csv: expected 13 lines"

# set: verified, and the camera holds the new values.
cli set "$m1" --ip 10.77.0.5 --mask 255.255.0.0 --name "Wire one" --port 8181 --timeout 20
expect_rc 0 "set"
expect_out "$(upper "$m1")  10.77.0.5  verified" set
camera_line "$m1" | grep -q "ip=10.77.0.5 mask=255.255.0.0 " || fail "set: dump lacks the new address"
camera_line "$m1" | grep -q "name=Wire%20one " || fail "set: dump lacks the new name"
camera_line "$m1" | grep -q "port1=8181 " || fail "set: dump lacks the new port"

# not applied: a camera that acknowledges and keeps its values, one that takes only the addresses.
cli set "$m2" --ip 10.77.0.6 --timeout 2
expect_rc 3 "set ignored"
expect_out "$(upper "$m2")  10.77.0.6  not applied: ip" "set ignored"
cli set "$m3" --ip 10.77.0.7 --name "Not taken" --timeout 2
expect_rc 3 "set partial"
expect_out "not applied: name" "set partial"

# Bad values: one line, exit 2, nothing sent.
before=$(sets_received)
for bad in "--ip 10.0.0.256" "--mask 255.0.255.0" "--port 0" "--port 65536"; do
    # shellcheck disable=SC2086
    cli set "$m4" $bad
    expect_rc 2 "set $bad"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "set $bad: expected one line"
done
cli set "$m4" --name "$(printf '%033d' 0)"
expect_rc 2 "set long name"
expect_err "Camera Name" "set long name"

# A plan with bad lines: file, line, column and reason; nothing sent.
printf 'mac,ip,mask,gateway,mode,name,port\n%s,10.77.1.300,,,,,\n%s,,,,warp,,\n' "$m4" "$m5" >"$work/bad.csv"
cli apply "$(path "$work/bad.csv")"
expect_rc 2 "apply bad plan"
expect_err "bad.csv, line 2, column 2 (ip): IP Address" "apply bad plan"
expect_err "bad.csv, line 3, column 5 (mode): mode must be" "apply bad plan"
expect_err "nothing was sent" "apply bad plan"
[ "$(sets_received)" = "$before" ] || fail "bad input sent a set request"

# A good plan, with its report.
printf 'mac,ip,mask,gateway,mode,name,port\n%s,10.77.2.4,255.255.255.0,10.77.2.1,static,"Hall, east",8080\n%s,,,,,Lobby,\n' \
    "$m4" "$m5" >"$work/plan.csv"
cli apply "$(path "$work/plan.csv")" --report "$(path "$work/report.csv")" --timeout 20
expect_rc 0 "apply"
expect_out "$(upper "$m4")  10.77.2.4  verified" apply
[ "$(tr -d '\r' <"$work/report.csv" | head -n 1)" = "mac,ip,result,detail" ] || fail "apply: report header"
[ "$(grep -c ',verified,' "$work/report.csv")" = 2 ] || fail "apply: report lines"
camera_line "$m4" | grep -q "name=Hall,%20east " || fail "apply: dump lacks the planned name"

# assign: the plan alone sends nothing; --apply sets and verifies.
before=$(sets_received)
cli assign --range 10.88.0.10-10.88.0.40 --mask 255.255.255.0 --gateway 10.88.0.1 --only "$m6,$m7"
expect_rc 0 "assign plan"
[ "$(wc -l <"$work/out")" = 2 ] || fail "assign plan: expected two lines"
[ "$(sets_received)" = "$before" ] || fail "assign without --apply sent a set request"
cli assign --range 10.88.0.10-10.88.0.40 --mask 255.255.255.0 --gateway 10.88.0.1 --only "$m6,$m7" --apply --timeout 20
expect_rc 0 "assign --apply"
[ "$(grep -c '  verified$' "$work/out")" = 2 ] || fail "assign --apply: two cameras verified"
expect_err "no IPv4 address" "assign --apply"

# Secrets: from a file and the environment; in the cameras, never in the output or the trace.
password="Pw-wire-$$-secret"
key="wpa-wire-$$-key"
printf '%s\n' "$password" >"$work/pppoe.txt"
CLI_WINEDEBUG=+debugstr cli set "$m6" --pppoe --pppoe-user dialer --pppoe-password-file "$(path "$work/pppoe.txt")" --timeout 20
expect_rc 0 "set pppoe"
camera_line "$m6" | grep -q "password=$password " || fail "set pppoe: the camera did not get the password"
cat "$work/out" "$work/err" >"$work/all"
export KESTROVA_WIFI_KEY="$key"
if [ "$mode" = wine ]; then
    CLI_WINEDEBUG=+debugstr cli wifi-set "$m6" --ssid Yard --enc wpa-aes
else
    cli wifi-set "$m6" --ssid Yard --enc wpa-aes
fi
unset KESTROVA_WIFI_KEY
expect_rc 0 "wifi-set"
expect_out "acknowledged" wifi-set
camera_line "$m6" | grep -q "ssid=Yard key=$key " || fail "wifi-set: the camera did not get the key"
cat "$work/out" "$work/err" >>"$work/all"
if grep -q -e "$password" -e "$key" "$work/all"; then fail "a secret appeared in the output or the trace"; fi
# Under Wine the trace went to standard error: the check above saw it.
if [ "$mode" = wine ]; then
    grep -q "OutputDebugStringA" "$work/all" || fail "the trace was not captured"
fi

# wifi-scan: the merged access points.
cli wifi-scan --wait 1500 --format csv
expect_rc 0 wifi-scan
head -n 1 "$work/out" | grep -qx "ssid,channel,mode,encrypt,mac,signal" || fail "wifi-scan: header"
expect_err "access points" wifi-scan

# Verification through a restart: silent for a while, then the new values;
# and no answer when the restart outlasts the timeout.
start_sim --restart-ms 2500
cli set "$m7" --name "After restart" --timeout 30
expect_rc 0 "set with restart"
expect_out "verified" "set with restart"
cli set "$m5" --name "Too slow" --timeout 1
expect_rc 3 "set no answer"
expect_out "$(upper "$m5")  .*  no answer" "set no answer"

# watch: appear, change, silent; Ctrl+C ends it cleanly.
start_sim
if [ "$mode" = wine ]; then
    ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG=-all \
        /usr/lib/wine/wine64 "$cli" watch --interval 0.5 --offline-after 2 --format json >"$work/watch.raw" 2>"$work/watch.err" &
else
    ip netns exec "kh-$id" "$cli" watch --interval 0.5 --offline-after 2 --format json >"$work/watch.raw" 2>"$work/watch.err" &
fi
watch_pid=$!
wait_until 60 '[ "$(grep -c "\"event\":\"appeared\"" "$work/watch.raw")" -ge 12 ]' || fail "watch: not every camera appeared"
cli set "$m1" --name "Watched change" --timeout 20 --no-verify
expect_rc 0 "set during watch"
wait_until 30 'grep -q "\"event\":\"changed\".*Watched change" "$work/watch.raw"' || fail "watch: no change seen"
stop_sim
wait_until 30 '[ "$(grep -c "\"event\":\"offline\"" "$work/watch.raw")" -ge 12 ]' || fail "watch: not every camera went offline"
kill -INT "$watch_pid"
wait_until 20 '! kill -0 "$watch_pid" 2>/dev/null' || fail "watch did not end on Ctrl+C"
wait "$watch_pid"
watch_rc=$?
watch_pid=""
[ "$watch_rc" = 0 ] || fail "watch ended with $watch_rc after Ctrl+C"

# Nothing answers: exit 1.
cli list --wait 500
expect_rc 1 "list with no camera"
expect_err "^0 cameras$" "list with no camera"

echo "cli_wire ($mode): all checks passed"
