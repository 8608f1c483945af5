#!/usr/bin/env bash
# The real program in a temporary home: it answers without a display only where it should, serves
# hooks with the token it created, and a second copy finds the first, starts no server and exits.
set -euo pipefail
bin="$1"
source "$(dirname "$0")/scratch_home.sh"
fail() { echo "FAIL: $*"; exit 1; }

if curl -s -o /dev/null --max-time 2 http://127.0.0.1:19485/health; then
  echo "port 19485 is served by a running Kestrine here; skipping"
  exit 77
fi

[ "$("$bin" --version)" = "Kestrine 1.9.12 (42)" ] || fail "--version"
# The text whole, then the search: grep -q stops reading at its match, which would fail the
# pipeline if the program were still writing.
help=$("$bin" --help)
grep -q "kestrine hooks" <<<"$help" || fail "--help lists the commands"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KESTRINE_UPDATE_STARTED="$work/nodisplay-started" \
  "$bin" 2>"$work/nodisplay.err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "without a display the exit code is $rc"
grep -q "QT_QPA_PLATFORM=offscreen" "$work/nodisplay.err" || fail "without a display it says how to run"
# A version an update started marks its start only when it runs; the update puts back the one before.
[ ! -e "$work/nodisplay-started" ] || fail "a copy that did not start marked its start"

KESTRINE_UPDATE_STARTED="$work/update-started" QT_QPA_PLATFORM=offscreen "$bin" >"$work/first.log" 2>&1 &
pids+=($!)
health() { curl -s --max-time 1 http://127.0.0.1:19485/health | grep -qx '{"status":"ok"}'; }
eventually health || fail "the first copy never answered /health"
marked() { [ -f "$work/update-started" ]; }
eventually marked || fail "a copy started by an update never marked its start"

token=$(cat "$XDG_CONFIG_HOME/kestrine/hook-token")
[ "$(stat -c %a "$XDG_CONFIG_HOME/kestrine/hook-token")" = "600" ] || fail "token file mode"
post() { curl -s -o /dev/null -w '%{http_code}' --max-time 5 -X POST "$@"; }
body='{"session_id":"e2e","cwd":"/tmp/e2e","last_assistant_message":"done"}'
[ "$(post -H "X-Kestrine-Token: $token" -d "$body" http://localhost:19485/hooks/stop)" = 200 ] || fail "hook with token"
[ "$(post -d "$body" http://127.0.0.1:19485/hooks/stop)" = 401 ] || fail "hook without token"
grep -q "$token" "$work/first.log" && fail "the token appeared in the output"

"$bin" hooks install >/dev/null || fail "hooks install"
grep -q "$token" "$HOME/.claude/settings.json" || fail "installed hooks carry the token"

# A second copy hands over to the first and exits at once.
set +e
QT_QPA_PLATFORM=offscreen timeout 20 "$bin" >"$work/second.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the second copy ended with $rc: $(cat "$work/second.log")"
grep -q "Kestrine is already running on port 19485" "$work/second.log" \
  || fail "the second copy did not find the first: $(cat "$work/second.log")"
health || fail "the first copy stopped answering"
grep -q "HookServer failed" "$work/second.log" && fail "the second copy tried to start a server"
echo "app start-up: all checks passed"
