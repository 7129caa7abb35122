#!/bin/sh
# Instructions per sample of the render loop, for the start-up patch, the heavy patch, the heavy
# sequenced patch (the step sequencer playing it) and the heavy patch with knobs moving: runs
# korvane_render_count under callgrind for N and 2N samples, counting inside Engine::render only
# (not the checksum around it), and divides the difference by N, so start-up costs (wave tables,
# patch) cancel out.
# Usage: bench/callgrind.sh BUILD_DIR [N]
set -eu
build=${1:?usage: $0 BUILD_DIR [N]}
n=${2:-200000}
prog="$build/bench/korvane_render_count"
[ -x "$prog" ] || { echo "$prog not found: build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind not installed" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() {  # patch samples -> total instructions executed
    valgrind --tool=callgrind --toggle-collect="korvane::Engine::render(*" --callgrind-out-file="$tmp/out" "$prog" "$1" "$2" >/dev/null 2>"$tmp/log" ||
        { cat "$tmp/log" >&2; exit 1; }
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$tmp/out"
}

for patch in startup heavy heavy-sequenced heavy-moving; do
    a=$(instructions "$patch" "$n")
    b=$(instructions "$patch" $((2 * n)))
    echo "$patch: $(( (b - a) / n )) instructions per sample (callgrind, $n vs $((2 * n)) samples)"
done
