#!/bin/sh
# The folders' include graph has no loop (no two folders include each other, nor any longer
# round), and the widget kit includes nothing but the controls. Usage: folder_graph.sh SOURCE_DIR
set -eu
cd "$1"
edges=$(find app audio controls engine files forms midi plugin sequencer tools ui -name '*.cpp' -o -name '*.h' |
    while read -r f; do
        from=$(dirname "$f")
        sed -n 's/^#include "\([a-z]*\(\/kit\)\{0,1\}\)\/[^"]*"$/\1/p' "$f" | while read -r to; do
            if [ "$to" != "$from" ]; then echo "$from $to"; fi
        done
    done | sort -u)
echo "$edges" | tsort >/dev/null 2>&1 || { echo "the folders include each other:"; echo "$edges" | tsort 2>&1 >/dev/null; exit 1; }
kit=$(echo "$edges" | awk '$1 == "ui/kit" && $2 != "controls"')
[ -z "$kit" ] || { echo "ui/kit includes more than controls/: $kit"; exit 1; }
echo "$(echo "$edges" | wc -l) folder pairs, no loop"
