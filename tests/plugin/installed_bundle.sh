#!/bin/sh
# The bundle as make install puts it: lv2_validate passes on it and lv2info lists it with its ports.
# Usage: installed_bundle.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
bundle="$prefix/lib/lv2/korvane.lv2"
files=$(ls "$bundle" | LC_ALL=C sort | tr '\n' ' ')
test "$files" = "LICENSE korvane.so korvane.ttl korvane_ui.so manifest.ttl presets.ttl " ||
    test "$files" = "LICENSE korvane.so korvane.ttl manifest.ttl presets.ttl "
out=$(lv2_validate "$bundle"/*.ttl 2>&1)
echo "$out" | tail -n 1
echo "$out" | grep -q "^Found 0 errors"
info=$(LV2_PATH="$prefix/lib/lv2:/usr/lib/lv2" lv2info urn:korvane:lv2:instrument)
echo "$info" | grep -q "Class: *Instrument Plugin"
echo "$info" | grep -q "Bundle: *file://$bundle/"
for symbol in midi_in out latency osc1_wave cutoff ring_mod_source seq_play seq_tempo seq_mode follow_host tuning bend_range midi_channel velocity_volume velocity_filter notify seq_step; do
    echo "$info" | grep -q "Symbol: *$symbol\$" || { echo "no port $symbol"; exit 1; }
done
ports=$(echo "$info" | grep -c "Symbol:")
echo "$ports ports"
test "$ports" -eq 66
# The panel sections as port groups.
for section in osc1 mixer vol_env matrix sequencer; do
    echo "$info" | grep -q "Group: *urn:korvane:lv2:instrument#group_$section\$" || { echo "no group $section"; exit 1; }
done
# The units, in the description lv2info writes out (its listing has no line for them).
desc="$prefix/description.ttl"
LV2_PATH="$prefix/lib/lv2:/usr/lib/lv2" lv2info -p "$desc" urn:korvane:lv2:instrument >/dev/null
for unit in "units#bpm" "units#semitone12TET" "units#pc" "instrument#cutoffStep"; do
    grep -q "$unit>" "$desc" || { echo "no unit $unit"; exit 1; }
done
# The window, where it is built.
if [ -e "$bundle/korvane_ui.so" ]; then
    echo "$info" | grep -q "Class: *http://lv2plug.in/ns/extensions/ui#X11UI" || { echo "no UI listed"; exit 1; }
    echo "$info" | grep -q "Binary: *file://$bundle/korvane_ui.so" || { echo "no UI binary"; exit 1; }
fi
# The licence notice the description points at, and who maintains it.
triples=$(sordi "file://$bundle/korvane.ttl")
for subject in urn:korvane:lv2:instrument urn:korvane:project; do
    echo "$triples" | grep -qF "<$subject> <http://usefulinc.com/ns/doap#license> <file://$bundle/LICENSE> ." ||
        { echo "no licence for $subject"; exit 1; }
done
grep -q "All rights reserved" "$bundle/LICENSE"
echo "$info" | grep -q "Author: *The Korvane developers\$" || { echo "no maintainer"; exit 1; }
# The factory patches as presets.
echo "$info" | grep -q "Basses / acidline"
