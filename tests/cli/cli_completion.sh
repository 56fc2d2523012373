#!/bin/bash
# The bash completion of kestrova-cli, without the bash-completion package:
# its two helpers are stood in for (the words as bash splits them; no
# files), and the program it asks for adapters is a stand-in too.
#   cli_completion.sh COMPLETION_FILE
set -u
completion="$1"
work=$(mktemp -d /tmp/kestrova-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat > "$work/kestrova-cli" <<'STUB'
#!/bin/sh
[ "$1 $2 $3" = "adapters --format csv" ] || exit 2
printf 'index,name,mac,ipv4\n0,eth0,52:54:00:ab:cd:ef,10.0.0.2\n1,eth1,52:54:00:ab:cd:f0,\n'
STUB
chmod +x "$work/kestrova-cli"

_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=(FILES); }
# shellcheck source=/dev/null
source "$completion" || { echo "completion: does not load" >&2; exit 1; }

failed=0
check() {
    local expected="$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _kestrova_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$expected" ]; then
        echo "completion: [$*] gave [$got], expected [$expected]" >&2
        failed=1
    fi
}

program="$work/kestrova-cli"
check "adapters list set assign apply wifi-scan wifi-set watch history drift help" "$program" ""
check "wifi-scan wifi-set watch" "$program" w
check "--format" "$program" list --f
check "--format" "$program" -i eth0 list --f
check "table csv json jsonl" "$program" list --format ""
check "csv" "$program" --format c
check "text json" "$program" watch --format ""
check "list" "$program" -i eth0 li
check "eth0 eth1" "$program" list -i ""
check "eth1" "$program" -i eth1 list --adapter eth1
check "wifi-scan wifi-set" "$program" help wi
check "--pppoe --pppoe-user --pppoe-password-file --port" "$program" set 02:4b:00:00:00:01 --p
check "wpa-tkip wpa-aes" "$program" wifi-set 02:4b:00:00:00:01 --enc wpa
check "mac" "$program" list --sort m
check "FILES" "$program" apply --report ""
check "FILES" "$program" apply ""
check "FILES" "$program" watch --db ""
check "--since" "$program" history --s
check "" "$program" list --wait ""
check "-V" "$program" -V
check "--version --verbose" "$program" --ver
[ "$failed" = 0 ] || exit 1
echo "completion: commands, options, adapters and formats complete as expected"
