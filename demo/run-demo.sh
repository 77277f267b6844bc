#!/usr/bin/env bash
# Runs the client on the bundled demo content (called by ./dev demo):
# builds the demo content into a server folder, writes the channel configuration
# record, starts the content server and the demo game server on loopback ports,
# then runs `emberstride` through the start-up phases. Extra arguments go to
# `emberstride run` (for example --seconds 60 or --until GAME); with `test`
# first, `emberstride test` runs instead, on demo/tests unless a folder follows
# (`test demo/tests --scripts demo/content/assets/scripts` tests the loose scripts).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
WORK="${DEMO_DIR:-$(mktemp -d -t emberstride-demo.XXXXXX)}"
mkdir -p "$WORK"
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
# The servers stop on every way out: normal end, error, Ctrl-C, kill.
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step() { printf '\033[1m--\033[0m %s\n' "$*" >&2; }

# Starts a server in the background and waits for the line naming its port,
# which goes into the variable named first. Runs in this shell (not in $(...)),
# so the server's pid reaches the exit trap.
start_server() {
    local var="$1" log="$2" pattern="$3"
    shift 3
    "$@" >"$log" 2>&1 &
    local pid=$!
    PIDS+=("$pid")
    for _ in $(seq 1 100); do
        if grep -qE "$pattern" "$log" 2>/dev/null; then
            printf -v "$var" '%s' "$(grep -oE "$pattern" "$log" | head -1 | grep -oE '[0-9]+$')"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "server did not start: $*" >&2
    cat "$log" >&2
    return 1
}

step "work folder: $WORK"
start_server GAME_PORT "$WORK/game-server.log" 'listening 127\.0\.0\.1:[0-9]+' \
    "$BIN/emberstride-demo-server" --port 0
step "demo game server on 127.0.0.1:$GAME_PORT"

step "building demo content"
rm -rf "$WORK/builtin"
mkdir -p "$WORK/builtin"
cp -r "$BIN/builtin/." "$WORK/builtin/"
"$BIN/emberstride-content" build "$ROOT/demo/content" "$WORK/site" --streaming-assets "$WORK/builtin" --clean --quiet
"$BIN/emberstride-content" config "$WORK/site/configs/quillmere.android.release.zh_cn.bytes" \
    --from "$ROOT/demo/content/channel-config.json" --port "$GAME_PORT"

start_server CONTENT_PORT "$WORK/content-server.log" 'http://127\.0\.0\.1:[0-9]+' \
    "$BIN/emberstride-content" serve "$WORK/site" --port 0 --quiet
step "content and configuration server on http://127.0.0.1:$CONTENT_PORT/"

# `test [DIR] [options]`: the Lua tests (default demo/tests) on these servers
# instead of a run.
if [ "${1:-}" = test ]; then
    shift
    if [ $# -eq 0 ] || [[ "$1" == --* ]]; then set -- demo/tests "$@"; fi
    step "running the Lua tests: emberstride test $* (data folder $WORK/data)"
    set +e
    # In the background and waited for, so a TERM to this script (a CI
    # timeout) reaches the exit trap at once, which stops the runner too.
    (cd "$ROOT" && exec "$BIN/emberstride" test "$@" \
        --data "$WORK/data" \
        --builtin "$WORK/builtin" \
        --content-root "http://127.0.0.1:$CONTENT_PORT" \
        --config-url "http://127.0.0.1:$CONTENT_PORT/configs/") &
    PIDS+=("$!")
    wait "$!"
    status=$?
    set -e
    step "the tests exited with status $status"
    exit $status
fi

step "running the client (data folder $WORK/data)"
set +e
"$BIN/emberstride" run \
    --data "$WORK/data" \
    --builtin "$WORK/builtin" \
    --content-root "http://127.0.0.1:$CONTENT_PORT" \
    --config-url "http://127.0.0.1:$CONTENT_PORT/configs/" \
    --agree --seconds "${DEMO_SECONDS:-3}" \
    --snapshot "$WORK/loading-screen.png" --snapshot-at UPDATE \
    --snapshot "$WORK/login-form.png" "$@"
status=$?
set -e
step "client exited with status $status"
for pic in loading-screen login-form; do
    if [ -f "$WORK/$pic.png" ]; then step "picture: $WORK/$pic.png"; fi
done

exit $status
