#!/usr/bin/env bash
# The real program on a virtual display, answered as a person would. Without any tray it says so and
# the shortcut opens the panel. With a tray: a simulated Claude Code posts a permission request, the
# tray icon changes, a click opens the panel where it belongs, Return allows, the global shortcut
# toggles the panel (Num Lock on or off), a second copy opens the first's panel and exits, Escape and
# an emptied store close the panel. Then the same
# program on a D-Bus tray (a StatusNotifierWatcher of our own on a private session bus): the menu's
# titles as the desktop reads them, Activate toggles the panel, a desktop banner's Allow answers the
# waiting hook, and Quit ends the program.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$(dirname "$0")/scratch_home.sh"
fail() { echo "FAIL: $*"; tail -n +1 "$work"/*.log "$work"/*.out 2>/dev/null; exit 1; }
lines_at_least() { [ "$(grep -c "$1" "$2")" -ge "$3" ]; }  # lines_at_least PATTERN FILE COUNT

for tool in Xvfb trayer xdotool xwininfo xwd dbus-daemon gdbus curl jq; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done
if curl -s -o /dev/null --max-time 2 http://127.0.0.1:19485/health; then
  echo "port 19485 is served by a running Kestrine here; skipping"
  exit 77
fi

# This test is about the tray and the panel, not the welcome card or What's New of a first start.
mkdir -p "$XDG_CONFIG_HOME/kestrine"
version=$("$bin" --version | awk '{print $2}')
echo "{\"hasCompletedSetup\": true, \"lastSeenVersion\": \"$version\"}" >"$XDG_CONFIG_HOME/kestrine/preferences.json"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
eventually test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

allow='{"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}}'
health() { curl -s --max-time 1 http://127.0.0.1:19485/health | grep -qx '{"status":"ok"}'; }
start_app() {
  "$bin" >"$work/$1.log" 2>&1 &
  app=$!
  pids+=($app)
  eventually health || fail "the app never answered /health: $(cat "$work/$1.log")"
  token=$(cat "$XDG_CONFIG_HOME/kestrine/hook-token")
}
hook() {  # hook ROUTE BODY OUTFILE: posts in the background, as Claude Code does, and leaves the answer in OUTFILE
  curl -s --max-time 60 -X POST -H "X-Kestrine-Token: $token" -d "$2" "http://127.0.0.1:19485/hooks/$1" >"$3" &
  pids+=($!)
}
# The panel is the app's window of 900 points' width (the default); it is open when mapped.
panel() { for w in $(xdotool search --all --pid "$app" 2>/dev/null); do
            xwininfo -id "$w" | grep -q 'Width: 900' && { echo "$w"; return; }; done; }
panel_open() { local w; w=$(panel); [ -n "$w" ] && xwininfo -id "$w" | grep -q 'IsViewable'; }
panel_closed() { ! panel_open; }

# --- No tray at all: one line, and the shortcut still opens the panel ------------------------------
start_app notray
eventually grep -q '^RegisterEventHotKey(Ctrl+Shift+B): OK$' "$work/notray.log" || fail "the shortcut was not registered"
grep -qx 'No system tray found: open the panel with the shortcut or `kestrine toggle`' "$work/notray.log" \
  || fail "no word about the missing tray"
xdotool key ctrl+shift+b
eventually panel_open || fail "the shortcut did not open the panel without a tray"
xdotool key Escape
eventually panel_closed || fail "Escape did not close the panel without a tray"
kill "$app"; wait "$app" 2>/dev/null || true

# --- XEmbed: trayer hosts the icon as a small window of ours -------------------------------------
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
start_app xembed
icon_window() { for w in $(xdotool search --all --pid "$app" 2>/dev/null); do
                  xwininfo -id "$w" | grep -q 'Width: 2[0-9]$' && xwininfo -id "$w" | grep -q IsViewable && { echo "$w"; return; }; done; }
eventually test -n "$(icon_window)" || fail "no tray icon appeared"
icon=$(icon_window)
quiet_icon=$(xwd -id "$icon" | md5sum)
read -r ix iy < <(xwininfo -id "$icon" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')

hook permission-request '{"session_id":"s1","cwd":"/work/api","tool_name":"Bash","tool_input":{"command":"npm test"}}' "$work/answer1"
icon_changed() { [ "$(xwd -id "$icon" | md5sum)" != "$quiet_icon" ]; }
eventually icon_changed || fail "the tray icon did not change for a pending request"
panel_closed || fail "a request opened the panel by itself"

xdotool mousemove $((ix + 10)) $((iy + 10)) click 1
eventually panel_open || fail "a click on the icon did not open the panel"
geometry=$(xwininfo -id "$(panel)" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} END{print x, y, w}')
# Hung from the icon near the right end, pushed left to stay on the 1280-point screen.
[ "$geometry" = "380 0 900" ] || fail "panel placed at $geometry"

xdotool key Return
eventually test -s "$work/answer1" || fail "Return did not answer the request"
[ "$(cat "$work/answer1")" = "$allow" ] || fail "the peer received $(cat "$work/answer1")"
eventually panel_closed || fail "the panel stayed open with nothing left to answer"

grep -q '^RegisterEventHotKey(Ctrl+Shift+B): OK$' "$work/xembed.log" || fail "the shortcut was not registered"
for numlock in off on; do
  [ "$numlock" = on ] && xdotool key Num_Lock
  xdotool key ctrl+shift+b
  eventually panel_open || fail "the shortcut did not open the panel (Num Lock $numlock)"
  xdotool key ctrl+shift+b
  eventually panel_closed || fail "the shortcut did not close the panel (Num Lock $numlock)"
done
xdotool key Num_Lock

# A second copy started by hand (from the applications menu) while this one runs: before any icon or
# key grab of its own, it asks the running copy to open its panel, and exits.
"$bin" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
second_gone() { ! kill -0 "$second" 2>/dev/null; }
eventually second_gone || fail "the second copy did not exit"
set +e; wait "$second"; rc=$?; set -e
[ "$rc" -eq 0 ] || fail "the second copy exited with $rc"
grep -qx 'Kestrine is already running on port 19485: its panel is open; this copy exits' "$work/second.log" \
  || fail "the second copy did not say it handed over"
grep -q 'RegisterEventHotKey\|system tray' "$work/second.log" && fail "the second copy set up a shortcut or tray item"
eventually panel_open || fail "the running copy's panel did not open"
xdotool key ctrl+shift+b
eventually panel_closed || fail "the shortcut no longer reaches the running copy"

hook stop '{"session_id":"s2","cwd":"/work/site","last_assistant_message":"Done."}' "$work/stop"
eventually test -f "$work/stop"
sleep 0.3
xdotool mousemove $((ix + 10)) $((iy + 10)) click 1
eventually panel_open || fail "the panel did not open for a notification"
xdotool key Escape
eventually panel_closed || fail "Escape did not close the panel"
xdotool mousemove $((ix + 10)) $((iy + 10)) click 1
eventually panel_open || fail "the panel did not open again"
# The notification's footer has the keyboard: Return dismisses, the store is empty, the panel goes.
xdotool key Return
eventually panel_closed || fail "dismissing the last notification did not close the panel"
kill "$app"; wait "$app" 2>/dev/null || true

# --- D-Bus: a StatusNotifierWatcher of our own on a private session bus ---------------------------
export DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/dbus.pid")
pids+=($(cat "$work/dbus.pid"))
"$here/fixtures/sni_watcher.py" >"$work/watcher.out" 2>&1 &
pids+=($!)
eventually grep -q ready "$work/watcher.out" || fail "the StatusNotifierWatcher did not start: $(cat "$work/watcher.out")"
"$here/fixtures/notification_server.py" >"$work/banners.out" 2>&1 &
pids+=($!)
eventually grep -q ready "$work/banners.out" || fail "the notification server did not start: $(cat "$work/banners.out")"
prefs="$XDG_CONFIG_HOME/kestrine/preferences.json"
[ -s "$prefs" ] || echo '{}' >"$prefs"
jq '. + {"macOSNotificationsEnabled": true}' "$prefs" >"$prefs.new" && mv "$prefs.new" "$prefs"
start_app sni
eventually lines_at_least . "$work/watcher.out" 2 || fail "no item registered with the watcher"
read -r item path < <(tail -1 "$work/watcher.out")
call() { gdbus call --session -d "$item" "$@"; }
call -o "$path" -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title | grep -q "'Kestrine'" \
  || fail "the item's title"
# The menu is built a second after launch; until then the item says it has none.
menu_path() { call -o "$path" -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | grep -o "'/[A-Za-z_/]*'" | tr -d "'"; }
has_menu() { m=$(menu_path); [ -n "$m" ] && [ "$m" != /NO_DBUSMENU ]; }
eventually has_menu || fail "the item never offered its menu"
menu=$(menu_path)
labels() { call -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label','type']" \
             | grep -o "'label': <[^>]*>\|'type': <'separator'>" | sed "s/'label': <//; s/>$//; s/'type': <'separator'/---/"; }
expected=$(printf '%s\n' "'Mute'" "'Settings...'" "\"What's New\"" "'Check for Updates...'" "---" "'About Kestrine'" "---" "'Quit Kestrine'")
menu_is_exact() { [ "$(labels)" = "$expected" ]; }
eventually menu_is_exact || fail "menu titles: $(labels | tr '\n' '|')"
call -o "$path" -m org.kde.StatusNotifierItem.Activate 1200 10 >/dev/null
eventually panel_open || fail "Activate did not open the panel"
call -o "$path" -m org.kde.StatusNotifierItem.Activate 1200 10 >/dev/null
eventually panel_closed || fail "a second Activate did not close the panel"
# A desktop banner for a request: its text as the server reads markup, and its Allow answers the hook.
hook permission-request '{"session_id":"s3","cwd":"/work/api","tool_name":"Bash","tool_input":{"command":"make <all>"}}' "$work/answer3"
eventually grep -q '^notify' "$work/banners.out" || fail "no banner for the request: $(cat "$work/banners.out")"
read -r _ banner fields < <(grep '^notify' "$work/banners.out" | tail -1)
expected_banner='{"app": "Kestrine", "summary": "api", "body": "Claude wants to run a shell command:\nmake &lt;all&gt;", "actions": ["default", "Open", "allow", "Allow", "deny", "Deny"], "timeout": 0}'
[ "$fields" = "$expected_banner" ] || fail "banner: $fields"
banners() { gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications "$@" >/dev/null; }
# Look-alikes: the same signal from another client, and the server's Allow on a banner not ours.
gdbus emit --session -o /org/freedesktop/Notifications -s org.freedesktop.Notifications.ActionInvoked "uint32 $banner" "'allow'" >/dev/null
banners -m org.kestrine.Test.Press $((banner + 100)) allow
sleep 0.5
[ ! -s "$work/answer3" ] || fail "an action that was not the server's or not our banner answered: $(cat "$work/answer3")"
banners -m org.kestrine.Test.Press "$banner" allow
eventually test -s "$work/answer3" || fail "the banner's Allow did not answer the request"
[ "$(cat "$work/answer3")" = "$allow" ] || fail "the peer received $(cat "$work/answer3")"
eventually grep -qx "close $banner" "$work/banners.out" || fail "the answered request's banner stayed up"
hook stop '{"session_id":"s4","cwd":"/work/site","last_assistant_message":"Done."}' "$work/stop2"
eventually lines_at_least '^notify' "$work/banners.out" 2 || fail "no banner for a finished task"
grep '^notify' "$work/banners.out" | tail -1 | grep -q '"summary": "site", "body": "Task completed"' \
  || fail "task banner: $(tail -1 "$work/banners.out")"

quit_id=$(call -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label']" | grep -o "(\([0-9]*\), {'enabled': <true>, 'label': <'Quit Kestrine'>" | grep -o "^([0-9]*" | tr -d '(')
[ -n "$quit_id" ] || fail "no Quit entry"
call -o "$menu" -m com.canonical.dbusmenu.Event -- "$quit_id" clicked "<0>" 0 >/dev/null
app_gone() { ! kill -0 "$app" 2>/dev/null; }
eventually app_gone || fail "Quit did not end the app"
echo "tray and panel: all checks passed"
