#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Each starts from its committed corpus (seeds and the inputs that once found faults, all run
# first) and collects what it finds in BUILD_DIR/corpus/<target>; a failing input is written to
# BUILD_DIR/artifacts/ and fails the run.
set -uo pipefail
build=$1
seconds=$2
shift 2
root="$(cd "$(dirname "$0")" && pwd)"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$root/corpus" && ls))
mkdir -p "$build/artifacts"
failed=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    if "$build/fuzz/$t" "$build/corpus/$t" "$root/corpus/$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        >"$build/$t.log" 2>&1; then
        echo "$t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$') runs in ${seconds} s, no fault"
    else
        echo "$t: FAULT (see $build/$t.log and $build/artifacts/)"
        grep -m3 -E 'ERROR|runtime error|deadly signal|timeout' "$build/$t.log"
        failed=1
    fi
done
exit $failed
