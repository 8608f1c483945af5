#!/usr/bin/env bash
# The real program started the way the user units start it: systemd-socket-activate holds loopback
# addresses, starts Kestrine on the first connection and hands it the listening sockets. That first
# connection (a hook that would otherwise have met a closed port) is answered, hooks are served with
# the token, and Kestrine binds nothing of its own.
set -euo pipefail
bin="$1"
command -v systemd-socket-activate >/dev/null || { echo "systemd-socket-activate is not installed"; exit 1; }
source "$(dirname "$0")/scratch_home.sh"
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log"; exit 1; }

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
listen=(-l "127.0.0.1:$port")
if /usr/bin/python3 -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null; then
  listen+=(-l "[::1]:$port")
fi
systemd-socket-activate "${listen[@]}" --fdname=hooks -E QT_QPA_PLATFORM=offscreen -E HOME -E XDG_CONFIG_HOME \
  -E XDG_STATE_HOME -E XDG_RUNTIME_DIR "$bin" >"$work/app.log" 2>&1 &
pids+=($!)
listening() { grep -q "Listening on 127.0.0.1:$port" "$work/app.log"; }
eventually listening || fail "systemd-socket-activate did not listen"
grep -q "Execing" "$work/app.log" && fail "Kestrine started before any connection"

# The first connection starts Kestrine and waits in the socket until it serves.
[ "$(curl -s --max-time 20 "http://127.0.0.1:$port/health")" = '{"status":"ok"}' ] || fail "the first /health"
# Log lines reach the file a moment after they are written.
serving() { grep -q "Serving the sockets handed over by the service manager: 127.0.0.1:$port" "$work/app.log"; }
eventually serving ||
  fail "Kestrine did not say it serves the handed-over sockets"
if [ ${#listen[@]} -eq 4 ]; then
  [ "$(curl -s --max-time 5 "http://[::1]:$port/health")" = '{"status":"ok"}' ] || fail "/health on [::1]"
fi

token=$(cat "$XDG_CONFIG_HOME/kestrine/hook-token")
body='{"session_id":"e2e","cwd":"/tmp/e2e","last_assistant_message":"done"}'
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 -X POST -H "X-Kestrine-Token: $token" -d "$body" \
  "http://localhost:$port/hooks/stop")
[ "$code" = 200 ] || fail "a hook with the token answered $code"
grep -q "Kestrine is already running\|HookServer failed\|Could not listen" "$work/app.log" &&
  fail "Kestrine looked for another copy or bound an address of its own"
echo "socket activation: all checks passed"
