# Sourced by the whole-program tests. A scratch folder, `$work`, removed on exit after every process
# listed in `pids` is stopped; a home of the test's own inside it, so that nothing reads or writes
# the user's; and `eventually`.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_STATE_HOME="$work/.local/state" XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$work/run"
# Runs a check every 0.1 s until it passes, for at most 10 s; the last try's status is the answer.
eventually() { for _ in $(seq 100); do if "$@"; then return 0; fi; sleep 0.1; done; "$@"; }
