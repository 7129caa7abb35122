#!/bin/sh
# Korvane's plugin against Calf Monosynth in one lilv host (korvane_side_by_side): nanoseconds
# per sample, the runs taking turns, and instructions per sample under callgrind, counted
# inside the host's run loop for S and 2S seconds of the same notes and divided by the
# difference (so that loading and start-up cancel out).
# Usage: bench/side_by_side.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: $0 BUILD_DIR [SECONDS]}
seconds=${2:-60}
prog="$build/bench/korvane_side_by_side"
[ -x "$prog" ] || { echo "$prog not found: build first" >&2; exit 1; }
[ -d /usr/lib/lv2/calf.lv2 ] || { echo "Calf's plugins are not installed (apt-get install calf-plugins)" >&2; exit 1; }
export LV2_PATH="$(cd "$build" && pwd)/lv2:/usr/lib/lv2"  # lilv takes absolute paths only
"$prog" --seconds "$seconds" --rounds 5
command -v valgrind >/dev/null || { echo "valgrind not installed" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
instructions() {  # plugin seconds -> instructions executed in the run loop
    valgrind --tool=callgrind --toggle-collect='*Host::run*' --callgrind-out-file="$tmp/out" \
        "$prog" --only "$1" --seconds "$2" >/dev/null 2>"$tmp/log" || { cat "$tmp/log" >&2; exit 1; }
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$tmp/out"
}
short=10
for plugin in korvane calf; do
    a=$(instructions "$plugin" "$short")
    b=$(instructions "$plugin" $((2 * short)))
    eval "$plugin=$(( (b - a) / (short * 44100) ))"
done
echo "  instructions per sample (callgrind, ${short} s vs $((2 * short)) s): Korvane $korvane, Calf Monosynth $calf, ratio $(awk "BEGIN { printf \"%.2f\", $korvane / $calf }")"
