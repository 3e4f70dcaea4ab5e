#!/usr/bin/env bash
# Runs a command on its own Xvfb display: Xvfb picks a free display and names
# it through -displayfd, DISPLAY is exported for the command, and that Xvfb
# (by its pid) is ended afterwards. Without Xvfb the run is a skip (exit 77),
# except under RIVOK_REQUIRE_GL=1, where it fails.
set -u

require_display() {
  if [ "${RIVOK_REQUIRE_GL:-}" = "1" ]; then
    echo "run-with-xvfb: $1, and RIVOK_REQUIRE_GL=1" >&2
    exit 1
  fi
  echo "run-with-xvfb: $1; skipped"
  exit 77
}

command -v Xvfb >/dev/null 2>&1 || require_display "Xvfb is not installed"

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number once it accepts connections.
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2>/dev/null)
if [ -z "$display" ]; then
  cat "$work/xvfb.log" >&2
  require_display "Xvfb did not start"
fi

DISPLAY=":$display" "$@"
status=$?
exit "$status"
