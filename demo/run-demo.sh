#!/usr/bin/env bash
# Runs the client on the bundled demo content (called by ./dev demo).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
WORK="${DEMO_DIR:-$(mktemp -d -t emberstride-demo.XXXXXX)}"
echo "demo data folder: $WORK"
exec "$BIN/emberstride" run --data "$WORK/data" --builtin "$ROOT/demo/builtin" --agree --until UPDATE --seconds 20 "$@"
