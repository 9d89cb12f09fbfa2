#!/usr/bin/env bash
# Scores the picture import on pictures another tool drew: the accuracy workload's schemas
# drawn by graphviz dot (installed here from Debian when missing) in DejaVu Sans and
# Liberation Sans, with square and curved lines, as PNG and SVG. For developers only: nothing
# of the application, its build or its tests uses graphviz.
#   bash tools/image_peers/run.sh [build dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"

if ! command -v dot >/dev/null; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends graphviz
fi

pictures="$(mktemp -d)"
trap 'rm -rf "$pictures"' EXIT
for schema in medium wide; do
    for face in "DejaVu Sans" "Liberation Sans"; do
        for splines in ortho true; do
            lines=$([ "$splines" = ortho ] && echo square || echo curved)
            python3 "$root/tools/image_peers/draw_with_dot.py" "$root/tests/imageimport/data/diagrams/$schema.json" \
                "$pictures/$schema-${face// /}-$lines" "$face" 96 "$splines"
        done
    done
done
echo "dot: $(dot -V 2>&1)"
VELMORA_ACCURACY_EXTRA="$pictures" QT_QPA_PLATFORM=offscreen "$build/bin/velmora_bench" image-accuracy
