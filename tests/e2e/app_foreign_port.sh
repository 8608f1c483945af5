#!/usr/bin/env bash
# Another user's program listening on the hook port, in a network namespace of the test's own (so
# that 19485 is private to it): the real program says whose it is and serves nothing there, `kestrine
# toggle` and `kestrine doctor` say so too, and not one byte reaches that program. Then the same on
# ::1 beside our own server, and a move to another port with "hookPort".
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: a private network namespace and a listener of another user need root"
  exit 77
fi
for tool in unshare setpriv ip curl; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${KESTRINE_PRIVATE_NETWORK:-}" ]; then
  KESTRINE_PRIVATE_NETWORK=1 exec unshare --net "$0" "$@"
fi
ip link set lo up
source "$here/scratch_home.sh"
fail() { echo "FAIL: $*"; tail -n +1 "$work"/*.log "$work"/*.out 2>/dev/null; exit 1; }
export QT_QPA_PLATFORM=offscreen

foreign() {  # foreign ADDRESS NAME: nobody listens on ADDRESS:19485, recording into NAME.out
  setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 "$here/fixtures/listen_and_record.py" \
    "$1" 19485 >"$work/$2.out" 2>&1 &
  listener=$!
  pids+=($listener)
  eventually grep -qx ready "$work/$2.out" || fail "the listener of nobody did not start"
}
start_app() {
  "$bin" >"$work/$1.log" 2>&1 &
  app=$!
  pids+=($app)
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
# Whether a socket of ours (root, uid 0) listens on the port (4C1D is 19485), from the kernel's table.
we_listen() { awk -v port="${1:-4C1D}" '$4 == "0A" && $8 == 0 && $2 ~ (":" port "$")' /proc/net/tcp | grep -q .; }
"$bin" hooks install >/dev/null || fail "hooks install"
token=$(cat "$XDG_CONFIG_HOME/kestrine/hook-token")

# --- nobody on 127.0.0.1:19485 --------------------------------------------------------------------
foreign 127.0.0.1 v4
start_app v4
eventually grep -q 'Port 19485 is held by user nobody.*127.0.0.1:19485' "$work/v4.log" || fail "no word of the other user"
grep -q 'already running' "$work/v4.log" && fail "the other user's program was taken for Kestrine"
we_listen && fail "a server of ours listens"
set +e
"$bin" toggle 2>"$work/toggle.out"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "toggle exited with $rc"
grep -q 'Port 19485 is held by user nobody.*your hook token was not sent' "$work/toggle.out" || fail "toggle's words"
"$bin" doctor >"$work/doctor.out" || true
grep -q '^FIX Hook server: Port 19485 is held by user nobody' "$work/doctor.out" || fail "doctor's words"
stop "$app"
stop "$listener"
[ "$(cat "$work/v4.out")" = ready ] || fail "the other user's program received: $(cat "$work/v4.out")"

# --- nobody on [::1]:19485, ours on 127.0.0.1 -----------------------------------------------------
foreign ::1 v6
start_app v6
eventually grep -q 'Port 19485 is held by user nobody.*\[::1\]:19485' "$work/v6.log" || fail "no word of ::1"
[ "$(curl -s --max-time 5 http://127.0.0.1:19485/health)" = '{"status":"ok"}' ] || fail "ours does not serve 127.0.0.1"
[ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 -X POST -H "X-Kestrine-Token: $token" \
      -d '{"session_id":"s","cwd":"/tmp","last_assistant_message":"x"}' \
      "$(jq -r '.hooks.Stop[-1].hooks[0].url' "$HOME/.claude/settings.json")")" = 200 ] \
  || fail "the installed hook address does not reach ours"
stop "$app"
stop "$listener"
[ "$(cat "$work/v6.out")" = ready ] || fail "the other user's program on ::1 received: $(cat "$work/v6.out")"

# --- moved away with hookPort --------------------------------------------------------------------
foreign 127.0.0.1 moved
echo '{"hookPort": 19500}' >"$XDG_CONFIG_HOME/kestrine/preferences.json"
"$bin" hooks install >/dev/null || fail "hooks install on 19500"
grep -q '"http://127.0.0.1:19500/hooks/permission-request"' "$HOME/.claude/settings.json" || fail "hooks not moved"
grep -q '19485' "$HOME/.claude/settings.json" && fail "an entry on 19485 was left"
start_app moved
eventually we_listen 4C2C || fail "ours does not listen on 19500"
"$bin" toggle || fail "toggle on 19500"
"$bin" doctor >"$work/doctor-moved.out" || true  # other findings (kitty, ...) may need a fix here
grep -q '^ok  Hook server: Kestrine answers on 127.0.0.1:19500' "$work/doctor-moved.out" || fail "doctor on 19500"
grep -q 'held by user' "$work/moved.log" && fail "an alarm for a port no longer ours"
stop "$app"
stop "$listener"
[ "$(cat "$work/moved.out")" = ready ] || fail "the other user's program received: $(cat "$work/moved.out")"
echo "another user on the hook port: all checks passed"
