#!/bin/sh
# Wire test of kestrova-cli on a private segment against the camera
# simulator: every command's main path, the three verification outcomes, a
# plan with bad lines, secrets kept out of the output (and, under Wine, out
# of the trace), exit codes, Ctrl+C and SIGTERM while a plan is being
# verified (natively), and watch seeing cameras appear, change and go silent
# until Ctrl+C ends it.
#
#   cli_wire.sh native CLI CAMSIM SEGMENT_SH
#   cli_wire.sh wine   CLI.EXE CAMSIM SEGMENT_SH WINEPREFIX_TEMPLATE
#
# Needs root (namespaces, raw sockets); exits 77 (skipped) otherwise.
set -u
mode="$1"; cli="$2"; camsim="$3"; template="${5:-}"
root=$(cd "$(dirname "$4")/.." && pwd)   # SEGMENT_SH is the repository's scripts/segment.sh
. "$root/scripts/lib/segment-run.sh"

seg_begin_test cli_wire "clw$$"
seg_name="cli_wire ($mode)"
seg_show_logs() {
    seg_tail "$work/out" 20 "standard output"
    seg_tail "$work/err" 20 "standard error"
    seg_tail "$work/sim.log" 10 "simulator log"
}

# Files as the program names them: Wine reaches the host's / as Z:.
path() { if [ "$mode" = wine ]; then echo "Z:$1"; else echo "$1"; fi; }

# The program in the host-side namespace, natively or under Wine, through
# seg_host or seg_host_bg.
run_cli() {  # seg_host or seg_host_bg, arguments...
    runner="$1"
    shift
    if [ "$mode" = wine ]; then
        seg_wine_via "$runner" "$cli" "$@"
    else
        "$runner" "$cli" "$@"
    fi
}

# Runs the program; output in $work/out and $work/err (line ends
# normalised), exit code in $rc.
cli() {
    seg_winedebug="${CLI_WINEDEBUG:--all}"
    run_cli seg_host "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null
    rc=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
    tr -d '\r' <"$work/err.raw" >"$work/err"
}

expect_rc() { [ "$rc" = "$1" ] || seg_fail "$2: exit code $rc, expected $1"; }
expect_out() { grep -q -- "$1" "$work/out" || seg_fail "$2: standard output lacks \"$1\""; }
expect_err() { grep -q -- "$1" "$work/err" || seg_fail "$2: standard error lacks \"$1\""; }

start_sim() {
    seg_stop_peer
    rm -f "$work/dump.txt" "$work/sim.log"
    seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" --count 12 --seed 5 --dump "$work/dump.txt" \
        --ready "$work/ready" --log "$work/sim.log" "$@" >/dev/null || seg_fail "the simulator did not get ready"
}

sets_received() { grep -c "set-network camera" "$work/sim.log"; }
camera_line() { grep "^camera mac=$1 " "$work/dump.txt"; }

"$camsim" --print-cameras --count 12 --seed 5 >"$work/cameras.txt" || seg_fail "camsim --print-cameras"
mac() { sed -n "$1{s/^camera mac=\([^ ]*\) .*/\1/p}" "$work/camera_lines"; }
grep '^camera ' "$work/cameras.txt" >"$work/camera_lines"
m1=$(mac 1); m2=$(mac 2); m3=$(mac 3); m4=$(mac 4); m5=$(mac 5); m6=$(mac 6); m7=$(mac 7)
upper() { echo "$1" | tr a-f A-F; }

if [ "$mode" = wine ]; then
    [ -f "$template/system.reg" ] || seg_fail "no initialised wine prefix at $template"
    seg_copy_prefix "$template"
fi

start_sim --ignore-sets "$m2" --partial-sets "$m3"

# adapters: the one adapter of the namespace, loopback left out.
cli adapters --format csv
expect_rc 0 adapters
[ "$(wc -l <"$work/out")" = 2 ] || seg_fail "adapters: expected a header and one adapter"
kv0_mac=$(ip netns exec "kh-$id" cat "/sys/class/net/kv0-$id/address" | tr a-f A-F)
expect_out ",$kv0_mac," adapters

# list: JSON with every camera, the count on standard error; CSV with a header.
cli list -i 0 --wait 1500 --format json
expect_rc 0 "list json"
[ "$(grep -c '"mac":' "$work/out")" = 12 ] || seg_fail "list json: expected 12 cameras"
expect_err "^12 cameras$" "list json"
cli list --wait 1500 --format csv --sort mac
expect_rc 0 "list csv"
head -n 1 "$work/out" | grep -qx "mac,ip,mask,gateway,wifi,status,mode,name,port,conflict" || seg_fail "list csv: header"
[ "$(wc -l <"$work/out")" = 13 ] || seg_fail "list csv: expected 13 lines"

# set: verified, and the camera holds the new values.
cli set "$m1" --static --ip 10.77.0.5 --mask 255.255.0.0 --name "Wire one" --port 8181 --timeout 20
expect_rc 0 "set"
expect_out "$(upper "$m1")  10.77.0.5  verified" set
camera_line "$m1" | grep -q "ip=10.77.0.5 mask=255.255.0.0 " || seg_fail "set: dump lacks the new address"
camera_line "$m1" | grep -q "name=Wire%20one " || seg_fail "set: dump lacks the new name"
camera_line "$m1" | grep -q "port1=8181 " || seg_fail "set: dump lacks the new port"

# not applied: a camera that acknowledges and keeps its values, one that takes only the addresses.
cli set "$m2" --static --ip 10.77.0.6 --timeout 2
expect_rc 1 "set ignored"
expect_out "$(upper "$m2")  10.77.0.6  not applied: ip" "set ignored"
cli set "$m3" --static --ip 10.77.0.7 --name "Not taken" --timeout 2
expect_rc 1 "set partial"
expect_out "not applied: name" "set partial"

# Bad values: one line, exit 2, nothing sent.
before=$(sets_received)
for bad in "--ip 10.0.0.256" "--mask 255.0.255.0" "--port 0" "--port 65536"; do
    # shellcheck disable=SC2086
    cli set "$m4" $bad
    expect_rc 2 "set $bad"
    [ "$(wc -l <"$work/err")" = 1 ] || seg_fail "set $bad: expected one line"
done
cli set "$m4" --name "$(printf '%033d' 0)"
expect_rc 2 "set long name"
expect_err "--name: at most 32 bytes" "set long name"

# A plan with bad lines: file, line, column and reason; nothing sent.
printf 'mac,ip,mask,gateway,mode,name,port\n%s,10.77.1.300,,,,,\n%s,,,,warp,,\n' "$m4" "$m5" >"$work/bad.csv"
cli apply "$(path "$work/bad.csv")"
expect_rc 2 "apply bad plan"
expect_err "bad.csv, line 2, column 2 (ip): each of the four numbers" "apply bad plan"
expect_err "bad.csv, line 3, column 5 (mode): mode must be" "apply bad plan"
expect_err "nothing was sent" "apply bad plan"
[ "$(sets_received)" = "$before" ] || seg_fail "bad input sent a set request"

# A good plan, with its report.
printf 'mac,ip,mask,gateway,mode,name,port\n%s,10.77.2.4,255.255.255.0,10.77.2.1,static,"Hall, east",8080\n%s,,,,,Lobby,\n' \
    "$m4" "$m5" >"$work/plan.csv"
cli apply "$(path "$work/plan.csv")" --report "$(path "$work/report.csv")" --timeout 20
expect_rc 0 "apply"
expect_out "$(upper "$m4")  10.77.2.4  verified" apply
[ "$(tr -d '\r' <"$work/report.csv" | head -n 1)" = "mac,ip,result,detail,wanted_ip" ] || seg_fail "apply: report header"
[ "$(grep -c ',verified,' "$work/report.csv")" = 2 ] || seg_fail "apply: report lines"
camera_line "$m4" | grep -q "name=Hall,%20east " || seg_fail "apply: dump lacks the planned name"

# assign: the plan alone sends nothing; --apply sets and verifies.
before=$(sets_received)
cli assign --range 10.88.0.10-10.88.0.40 --mask 255.255.255.0 --gateway 10.88.0.1 --only "$m6,$m7"
expect_rc 0 "assign plan"
[ "$(wc -l <"$work/out")" = 2 ] || seg_fail "assign plan: expected two lines"
[ "$(sets_received)" = "$before" ] || seg_fail "assign without --apply sent a set request"
cli assign --range 10.88.0.10-10.88.0.40 --mask 255.255.255.0 --gateway 10.88.0.1 --only "$m6,$m7" --apply --timeout 20
expect_rc 0 "assign --apply"
[ "$(grep -c '  verified$' "$work/out")" = 2 ] || seg_fail "assign --apply: two cameras verified"
expect_err "no IPv4 address" "assign --apply"

# Secrets: from a file and the environment; in the cameras, never in the output or the trace.
password="Pw-wire-$$-secret"
key="wpa-wire-$$-key"
printf '%s\n' "$password" >"$work/pppoe.txt"
CLI_WINEDEBUG=+debugstr cli set "$m6" --pppoe --pppoe-user dialer --pppoe-password-file "$(path "$work/pppoe.txt")" --timeout 20
expect_rc 0 "set pppoe"
camera_line "$m6" | grep -q "password=$password " || seg_fail "set pppoe: the camera did not get the password"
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
camera_line "$m6" | grep -q "ssid=Yard key=$key " || seg_fail "wifi-set: the camera did not get the key"
cat "$work/out" "$work/err" >>"$work/all"
# Typed on the command line they are refused, named by where they belong, and
# never repeated (the check below reads these outputs too); nothing is sent.
before=$(sets_received)
cli wifi-set "$m6" --ssid Yard --enc wpa-aes --key "$key"
expect_rc 2 "wifi-set --key"
expect_err "KESTROVA_WIFI_KEY" "wifi-set --key"
cat "$work/out" "$work/err" >>"$work/all"
cli set "$m6" --pppoe --pppoe-password="$password"
expect_rc 2 "set --pppoe-password"
expect_err "KESTROVA_PPPOE_PASSWORD" "set --pppoe-password"
cat "$work/out" "$work/err" >>"$work/all"
cli wifi-set "$m6" --ssid Yard --enc wpa-aes "$key"
expect_rc 2 "wifi-set with the key left over"
cat "$work/out" "$work/err" >>"$work/all"
# A plan on standard input whose pppoe line needs the password, and no
# terminal at all to ask on (a session of its own): refused after discovery,
# naming the ways to give it; the plan is never read as the password.
seg_host_no_terminal() { setsid -w ip netns exec "kh-$id" "$@"; }
printf 'mac,mode,pppoe_user\n%s,pppoe,dialer9\n' "$m5" >"$work/dial.csv"
seg_winedebug=-all
run_cli seg_host_no_terminal apply - --timeout 20 <"$work/dial.csv" >"$work/out.raw" 2>"$work/err.raw"
rc=$?
tr -d '\r' <"$work/err.raw" >"$work/err"
expect_rc 2 "apply - without a terminal"
expect_err "PPPoE needs a password (standard input, line 2) and there is no terminal to ask for it" \
    "apply - without a terminal"
expect_err "give --pppoe-password-file FILE (its first line) or set KESTROVA_PPPOE_PASSWORD" "apply - without a terminal"
[ "$(sets_received)" = "$before" ] || seg_fail "a refused secret sent a set request"
if grep -q -e "$password" -e "$key" "$work/all"; then seg_fail "a secret appeared in the output or the trace"; fi
# Under Wine the trace went to standard error: the check above saw it.
if [ "$mode" = wine ]; then
    grep -q "OutputDebugStringA" "$work/all" || seg_fail "the trace was not captured"
fi

# wifi-scan: the merged access points.
cli wifi-scan --wait 1500 --format csv
expect_rc 0 wifi-scan
head -n 1 "$work/out" | grep -qx "ssid,channel,mode,encrypt,mac,signal" || seg_fail "wifi-scan: header"
expect_err "access points" wifi-scan

# Names that attack a terminal or a spreadsheet, held by cameras on the wire:
# the table shows them escaped, one camera a line; CSV guards the formula;
# JSON keeps the name exactly in its own escapes.
m8=$(mac 8); m9=$(mac 9)
cli set "$m8" --name "$(printf '\033]0;owned\007\033[2J')" --timeout 20
expect_rc 0 "set a hostile name"
cli set "$m9" --name "=cmd|' /c calc'!A1" --timeout 20
expect_rc 0 "set a formula name"
cli list --wait 3000 --expect 12 --sort mac
expect_rc 0 "list hostile names"
[ "$(wc -l <"$work/out")" = 13 ] || seg_fail "list hostile names: expected one line per camera"
if LC_ALL=C grep -q "$(printf '[\001-\010\013\014\016-\037\177]')" "$work/out" "$work/err"; then
    seg_fail "list hostile names: a raw control character reached the output"
fi
expect_out "$(upper "$m8") .*\\\\x1b]0;owned\\\\x07\\\\x1b\\[2J" "list hostile names"
cli list --wait 3000 --expect 12 --format csv
expect_rc 0 "list csv hostile names"
expect_out "^$(upper "$m9"),.*,'=cmd|' /c calc'!A1," "list csv hostile names"
cli list --wait 3000 --expect 12 --format json
expect_rc 0 "list json hostile names"
expect_out '"name": "\\u001b]0;owned\\u0007\\u001b\[2J"' "list json hostile names"

# Verification through a restart: silent for a while, then the new values;
# and no answer when the restart outlasts the timeout.
start_sim --restart-ms 2500
cli set "$m7" --name "After restart" --timeout 30
expect_rc 0 "set with restart"
expect_out "verified" "set with restart"
cli set "$m5" --name "Too slow" --timeout 1
expect_rc 1 "set no answer"
expect_out "$(upper "$m5")  .*  no answer" "set no answer"

# Ctrl+C (and SIGTERM) while a plan is being verified: the cameras restart
# for longer than anyone waits; the signal ends the wait, every camera gets
# its line, the report is written, and the exit code says how it ended.
# (Natively only: a console's Ctrl+C cannot be sent to a Wine program from here.)
if [ "$mode" = native ]; then
    for sig in INT TERM; do
        start_sim --restart-ms 600000
        printf 'mac,ip,mode,name\n%s,10.77.3.4,static,Stop one\n%s,10.77.3.5,static,Stop two\n' "$m1" "$m2" >"$work/stop.csv"
        rm -f "$work/stop-report.csv"
        run_cli seg_host_bg apply "$work/stop.csv" --report "$work/stop-report.csv" --timeout 600 --wait 1500 \
            >"$work/stop.out" 2>"$work/stop.err"
        stop_pid=$app_pid
        seg_wait_until 60 '[ "$(sets_received)" -ge 2 ]' || seg_fail "apply ($sig): the sets did not arrive"
        kill -"$sig" "$stop_pid"
        seg_wait_until 20 '! kill -0 "$stop_pid" 2>/dev/null' || seg_fail "apply did not end on SIG$sig"
        wait "$stop_pid"
        stop_rc=$?
        app_pid=""
        want=130; [ "$sig" = TERM ] && want=143
        [ "$stop_rc" = "$want" ] || seg_fail "apply ended with $stop_rc after SIG$sig, expected $want"
        [ -f "$work/stop-report.csv" ] || seg_fail "apply ($sig): no report"
        [ "$(grep -c ',not yet answered,' "$work/stop-report.csv")" = 2 ] || seg_fail "apply ($sig): report lines"
        [ "$(grep -c '  not yet answered' "$work/stop.out")" = 2 ] || seg_fail "apply ($sig): result lines"
    done

    # After its lines and report the program dies by the signal itself, so a
    # script's loop over cameras stops at Ctrl+C. As a terminal does, the
    # signal goes to the loop's whole process group; the loop's shell and the
    # program start with SIGINT at its default (signalrun.py).
    loop_fail() { /bin/kill -s KILL -- "-$loop_pid" 2>/dev/null; seg_fail "$@"; }
    for sig in INT TERM; do
        start_sim --restart-ms 600000
        rm -f "$work/loop.status" "$work/loop.marker" "$work/stop-report.csv"
        if [ "$sig" = INT ]; then
            python3 "$root/tests/cli/signalrun.py" "$work/loop.status" bash -c \
                'for n in 1 2; do "$@" || s=$?; echo "went on after $s" >>"$0"; done' "$work/loop.marker" \
                ip netns exec "kh-$id" "$cli" apply "$work/stop.csv" --report "$work/stop-report.csv" --timeout 600 \
                --wait 1500 >"$work/stop.out" 2>"$work/stop.err" </dev/null &
        else
            python3 "$root/tests/cli/signalrun.py" "$work/loop.status" \
                ip netns exec "kh-$id" "$cli" apply "$work/stop.csv" --report "$work/stop-report.csv" --timeout 600 \
                --wait 1500 >"$work/stop.out" 2>"$work/stop.err" </dev/null &
        fi
        loop_pid=$!
        seg_wait_until 60 '[ "$(sets_received)" -ge 2 ]' || loop_fail "loop ($sig): the sets did not arrive"
        if [ "$sig" = INT ]; then
            /bin/kill -s INT -- "-$loop_pid"  # Ctrl+C on the terminal: the whole group
        else
            kill -TERM "$(cat "$work/loop.status.pid")"  # the program alone, as a service manager stops it
        fi
        seg_wait_until 20 '[ -f "$work/loop.status" ] || [ -f "$work/loop.marker" ]' ||
            loop_fail "loop ($sig): the program did not end"
        [ ! -f "$work/loop.marker" ] || loop_fail "SIG$sig: the loop went on to the next camera ($(cat "$work/loop.marker"))"
        want="signal 2"; [ "$sig" = TERM ] && want="signal 15"
        [ "$(cat "$work/loop.status")" = "$want" ] ||
            loop_fail "SIG$sig: ended with $(cat "$work/loop.status"), expected $want"
        wait "$loop_pid" 2>/dev/null
        [ "$(grep -c '  not yet answered' "$work/stop.out")" = 2 ] || seg_fail "loop ($sig): result lines"
        [ "$(grep -c ',not yet answered,' "$work/stop-report.csv")" = 2 ] || seg_fail "loop ($sig): report lines"
    done
fi

# The adapter taken down while a set is being verified: the link's failure
# is named with the adapter and the system's reason, and the camera's
# outcome is unknown, never "no answer". (Natively: Wine's own adapter list
# would not follow the interface.)
if [ "$mode" = native ]; then
    start_sim --restart-ms 600000
    # Down once the camera has the request: the set is being verified then.
    ( seg_wait_until 60 '[ "$(sets_received 2>/dev/null)" -ge 1 ] 2>/dev/null'
      ip -n "kh-$id" link set "kv0-$id" down ) &
    down_job=$!
    cli set "$m1" --name "Link down" --timeout 30
    wait "$down_job"
    ip -n "kh-$id" link set "kv0-$id" up
    expect_rc 1 "set with the adapter down"
    expect_out "$(upper "$m1")  .*  unknown: the link failed" "set with the adapter down"
    expect_err "the link failed: kv0-$id: cannot " "set with the adapter down"
    if grep -q "no answer" "$work/out"; then seg_fail "set with the adapter down: \"no answer\""; fi
fi

# watch | head -n 2 with two cameras and a long interval: once head has its
# lines and leaves, watch ends at once rather than at its next write.
if [ "$mode" = native ]; then
    seg_stop_peer
    rm -f "$work/ready"
    seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" --count 2 --seed 5 --ready "$work/ready" \
        >/dev/null || seg_fail "the simulator did not get ready"
    ( seg_host "$cli" watch --interval 600 | head -n 2 >"$work/head.out"; echo done >"$work/head.done" ) &
    head_job=$!
    seg_wait_until 30 '[ -f "$work/head.done" ]' || { kill "$head_job" 2>/dev/null; seg_fail "watch | head -n 2 did not end"; }
    wait "$head_job"
    [ "$(grep -c appeared "$work/head.out")" = 2 ] || seg_fail "watch | head -n 2: two lines expected"
fi

# watch: appear, change, silent; Ctrl+C ends it cleanly.
start_sim
seg_winedebug=-all
run_cli seg_host_bg watch --interval 0.5 --offline-after 2 --format json >"$work/watch.raw" 2>"$work/watch.err"
watch_pid=$app_pid
seg_wait_until 60 '[ "$(grep -c "\"event\":\"appeared\"" "$work/watch.raw")" -ge 12 ]' || seg_fail "watch: not every camera appeared"
cli set "$m1" --name "Watched change" --timeout 20 --no-verify
expect_rc 0 "set during watch"
seg_wait_until 30 'grep -q "\"event\":\"changed\".*Watched change" "$work/watch.raw"' || seg_fail "watch: no change seen"
seg_stop_peer
seg_wait_until 30 '[ "$(grep -c "\"event\":\"offline\"" "$work/watch.raw")" -ge 12 ]' || seg_fail "watch: not every camera went offline"
kill -INT "$watch_pid"
seg_wait_until 20 '! kill -0 "$watch_pid" 2>/dev/null' || seg_fail "watch did not end on Ctrl+C"
wait "$watch_pid"
watch_rc=$?
app_pid=""
[ "$watch_rc" = 0 ] || seg_fail "watch ended with $watch_rc after Ctrl+C"

# The site's memory across runs, and a plan kept (the database is the Linux
# build's): a watcher started again reports only what changed while it was
# stopped, and puts a camera of the plan back, verified, with drift and keep
# events in the history.
if [ "$mode" = native ]; then
    start_sim
    db="$work/site.db"
    seg_host_bg "$cli" watch --interval 0.5 --db "$db" >"$work/site1.out" 2>"$work/site1.err"
    watch_pid=$app_pid
    seg_wait_until 60 '[ "$(grep -c " appeared " "$work/site1.out")" -ge 12 ]' ||
        seg_fail "watch --db: not every camera appeared"
    kill -INT "$watch_pid"
    seg_wait_until 20 '! kill -0 "$watch_pid" 2>/dev/null' || seg_fail "watch --db did not end on Ctrl+C"
    wait "$watch_pid" || seg_fail "watch --db ended with $? after Ctrl+C"
    app_pid=""
    cli set "$m2" --name "While away" --timeout 20
    expect_rc 0 "set while no watcher ran"
    M2=$(upper "$m2")
    printf 'mac,name\n%s,Kept name\n' "$m2" >"$work/keep.csv"
    cli drift "$work/keep.csv"
    expect_rc 3 "drift of a renamed camera"
    expect_out "name \"While away\" (wanted \"Kept name\")" "drift of a renamed camera"
    seg_host_bg "$cli" watch --interval 0.5 --db "$db" --keep "$work/keep.csv" --no-probe >"$work/site2.out" 2>"$work/site2.err"
    watch_pid=$app_pid
    seg_wait_until 90 'grep -q " changed $M2 name=\"While away\"->\"Kept name\"" "$work/site2.out"' ||
        seg_fail "watch --keep: the camera was not seen kept: $(cat "$work/site2.out")"
    kill -INT "$watch_pid"
    seg_wait_until 20 '! kill -0 "$watch_pid" 2>/dev/null' || seg_fail "watch --keep did not end on Ctrl+C"
    wait "$watch_pid"
    app_pid=""
    cp "$work/site2.out" "$work/out"
    if grep -q " appeared " "$work/site2.out"; then seg_fail "watch --db: known cameras appeared again"; fi
    expect_out " changed $M2 name=.*->\"While away\"" "watch --db after a change while stopped"
    expect_out " drift $M2 name" "watch --keep"
    expect_out " keep $M2 verified" "watch --keep"
    cli drift "$work/keep.csv"
    expect_rc 0 "drift after the camera was kept"
    cli history "$m2" --db "$db" --format csv --no-header
    expect_rc 0 "history"
    [ "$(cut -d, -f2 "$work/out" | tr '\n' ' ')" = "appeared changed drift keep changed " ] ||
        seg_fail "history of $m2: $(cat "$work/out")"
fi

# Address conflicts. Another host holds an address: the camera side's kernel,
# given an address on its veth end, and a host the simulator plays. assign
# skips both addresses and says who holds them; set refuses one and sends nothing.
start_sim --arp-host 10.78.0.12,02:00:00:00:78:12
ip -n "kc-$id" addr add 10.78.0.11/24 dev "kv1-$id" || seg_fail "cannot give the camera side an address"
kv1_mac=$(ip netns exec "kc-$id" cat "/sys/class/net/kv1-$id/address" | tr a-f A-F)
cli assign --only "$m5,$m6" --range 10.78.0.10-10.78.0.20 --mask 255.255.255.0 --gateway 10.78.0.1 --timeout 20
expect_rc 0 "assign plan around held addresses"
expect_out "10.78.0.11  skipped: held by $kv1_mac (it answers ARP)" "assign plan around held addresses"
expect_out "10.78.0.12  skipped: held by 02:00:00:00:78:12 (it answers ARP)" "assign plan around held addresses"
expect_out "arp: no answer" "assign plan around held addresses"
cli assign --only "$m5,$m6" --range 10.78.0.10-10.78.0.20 --mask 255.255.255.0 --gateway 10.78.0.1 --timeout 20 --apply
expect_rc 0 "assign around held addresses"
expect_err "10.78.0.11  skipped: held by $kv1_mac" "assign around held addresses"
expect_err "10.78.0.12  skipped: held by 02:00:00:00:78:12" "assign around held addresses"
expect_out "  10.78.0.10  verified" "assign around held addresses"
expect_out "  10.78.0.13  verified" "assign around held addresses"
! grep -q "10.78.0.1[12] " "$work/dump.txt" || seg_fail "assign: a camera got a held address"
before=$(sets_received)
cli set "$m7" --ip 10.78.0.11 --timeout 5
expect_rc 2 "set to a held address"
expect_err "10.78.0.11 is held by $kv1_mac (it answers ARP); nothing was sent" "set to a held address"
[ "$(sets_received)" = "$before" ] || seg_fail "set to a held address: a set-network request was sent"
ip -n "kc-$id" addr del 10.78.0.11/24 dev "kv1-$id"

# Three cameras on one factory address: list marks each, naming the other
# two; assign then gives every camera its own address.
awk '/^camera / { n++; if (n <= 3) sub(/ ip=[^ ]* /, " ip=192.168.0.10 ") } { print }' "$work/cameras.txt" \
    >"$work/factory.txt"
seg_stop_peer
rm -f "$work/dump.txt" "$work/sim.log"
seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" --cameras "$work/factory.txt" --dump "$work/dump.txt" \
    --ready "$work/ready" --log "$work/sim.log" >/dev/null || seg_fail "the simulator did not get ready"
cli list --wait 1500 --format csv --sort mac
expect_rc 0 "list factory address"
head -n 1 "$work/out" | grep -q ",conflict$" || seg_fail "list factory address: no conflict column"
[ "$(grep -c ',192\.168\.0\.10,.*,[0-9A-F:]\{17\} [0-9A-F:]\{17\}$' "$work/out")" = 3 ] ||
    seg_fail "list factory address: expected three cameras naming two others each"
expect_err "^3 cameras in an address conflict$" "list factory address"
cli assign --range 192.168.0.20-192.168.0.60 --mask 255.255.255.0 --gateway 192.168.0.1 --timeout 20 --apply
expect_rc 0 "assign the factory address away"
[ "$(grep -c '^camera ' "$work/dump.txt")" = 12 ] || seg_fail "assign factory: dump lacks cameras"
[ "$(grep '^camera ' "$work/dump.txt" | sed 's/.* ip=\([^ ]*\) .*/\1/' | sort -u | wc -l)" = 12 ] ||
    seg_fail "assign factory: two cameras still share an address"
cli list --wait 1500 --format csv
expect_rc 0 "list after assign"
grep -q "address conflict" "$work/err" && seg_fail "list after assign: a conflict is left"

# A listing goes back as a plan: list --format csv, one address changed,
# apply; the listing's own columns (wifi, status, conflict) are passed over.
cli list --wait 3000 --expect 12 --format csv --sort mac
expect_rc 0 "list for a plan"
first=$(sed -n '2s/,.*//p' "$work/out")
sed '2s/^\([^,]*\),[^,]*,/\1,192.168.0.99,/' "$work/out" >"$work/listed.csv"
grep -q "^$first,192.168.0.99,255.255.255.0," "$work/listed.csv" || seg_fail "list for a plan: the edit did not take"
cli apply "$(path "$work/listed.csv")" --timeout 30 --wait 3000
expect_rc 0 "apply the listing"
# The rows that only repeat what their camera reports are left out: only
# the changed camera is sent its set.
[ "$(grep -c '  verified$' "$work/out")" = 1 ] || seg_fail "apply the listing: only the changed camera verified"
expect_err "^11 line(s) repeat what their camera reports and are left out$" "apply the listing"
expect_out "^$first  192.168.0.99  verified$" "apply the listing"
grep -i "^camera mac=$first " "$work/dump.txt" | grep -q " ip=192.168.0.99 " || seg_fail "apply the listing: dump lacks the new address"
# The same camera on another line, both lines changing it: both lines
# named, nothing sent (a row that only repeats the camera would be left out).
before=$(sets_received)
sed -n 2p "$work/listed.csv" | sed 's/,192.168.0.99,/,192.168.0.98,/' >>"$work/listed.csv"
sed -i '2s/,192.168.0.99,/,192.168.0.97,/' "$work/listed.csv"
cli apply "$(path "$work/listed.csv")" --wait 1500
expect_rc 2 "apply a camera twice"
expect_err "listed.csv, line 14, column 1 (mac): $first is also planned on line 2" "apply a camera twice"
expect_err "nothing was sent" "apply a camera twice"
[ "$(sets_received)" = "$before" ] || seg_fail "apply a camera twice: a set-network request was sent"

# Result lines as JSON Lines and CSV on standard output, the report's fields.
cli set "$first" --name "Formatted" --timeout 20 --format jsonl
expect_rc 0 "set --format jsonl"
expect_out "^{\"mac\":\"$first\",\"ip\":\"192.168.0.99\",\"result\":\"verified\",\"detail\":\"\",\"wanted_ip\":\"192.168.0.99\"}$" "set --format jsonl"
printf 'mac,name\n%s,Formatted again\n' "$first" >"$work/plan-format.csv"
cli apply "$(path "$work/plan-format.csv")" --format csv --report "$(path "$work/report-format.csv")" --timeout 20
expect_rc 0 "apply --format csv"
tr -d '\r' <"$work/report-format.csv" | cmp -s - "$work/out" || seg_fail "apply --format csv: standard output is not the report"
expect_out "^$first,192.168.0.99,verified,,192.168.0.99$" "apply --format csv"
seg_stop_peer

# Nothing answers: exit 1.
cli list --wait 500
expect_rc 1 "list with no camera"
expect_err "^0 cameras$" "list with no camera"

# adapters: the link state and every IPv4 address of each adapter. The
# host side's adapter gets two addresses; a second veth pair on the host
# side has one end up without its peer (no carrier) and the other down.
ip -n "kh-$id" addr add 10.66.0.1/24 dev "kv0-$id" || seg_fail "cannot give the host side an address"
ip -n "kh-$id" addr add 10.67.0.1/16 dev "kv0-$id" || seg_fail "cannot give the host side a second address"
ip -n "kh-$id" link add "kd0-$id" type veth peer name "kd1-$id" || seg_fail "cannot add a second veth pair"
ip -n "kh-$id" link set "kd0-$id" up
cli adapters --format csv
expect_rc 0 "adapters with states"
head -n 1 "$work/out" | grep -qx "index,name,mac,state,ipv4" || seg_fail "adapters: header"
# (Under Wine an adapter's name is the label of the driver's list, which holds the interface name.)
expect_out "^[0-9],[^,]*kv0-$id[^,]*,$kv0_mac,up,10.66.0.1/24 10.67.0.1/16$" "adapters with states"
kv0_index=$(grep "^[0-9],[^,]*kv0-$id" "$work/out" | cut -d, -f1)
if [ "$mode" = native ]; then
    expect_out "^[0-9],[^,]*kd0-$id[^,]*,[0-9A-F:]\{17\},no carrier,$" "adapters with states"
    expect_out "^[0-9],[^,]*kd1-$id[^,]*,[0-9A-F:]\{17\},down,$" "adapters with states"
else
    # Wine's IP helper gives an interface's operational status from its
    # up flag alone and no administrative status: a switched-off interface
    # is not operational (Windows itself tells the three apart).
    expect_out "^[0-9],[^,]*kd1-$id[^,]*,[0-9A-F:]\{17\},\(down\|no carrier\),$" "adapters with states"
fi
cli adapters --format jsonl
expect_rc 0 "adapters jsonl"
expect_out "kv0-$id[^\"]*\",\"mac\":\"$kv0_mac\",\"state\":\"up\",\"ipv4\":\[\"10.66.0.1/24\",\"10.67.0.1/16\"\]}$" "adapters jsonl"
expect_out "kd1-$id[^\"]*\",.*\"state\":\"\(down\|no carrier\)\",\"ipv4\":\[\]}$" "adapters jsonl"
# assign checks the range against every address's subnet: inside the second
# one it says nothing; outside all of them it warns, naming them.
start_sim
cli assign -i "$kv0_index" --range 10.67.5.10-10.67.5.20 --mask 255.255.0.0 --gateway 10.67.0.254 --only "$m1" --no-probe
expect_rc 0 "assign inside the second subnet"
if grep -q "outside" "$work/err"; then seg_fail "assign inside the second subnet: warned"; fi
cli assign -i "$kv0_index" --range 10.68.0.10-10.68.0.20 --mask 255.255.255.0 --gateway 10.68.0.1 --only "$m1" --no-probe
expect_rc 0 "assign outside every subnet"
expect_err "outside every subnet of [^ ]*kv0-$id[^ ]* (10.66.0.1/24 10.67.0.1/16)" "assign outside every subnet"
seg_stop_peer
ip -n "kh-$id" link del "kd0-$id"

echo "cli_wire ($mode): all checks passed"
