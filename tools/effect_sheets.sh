#!/usr/bin/env bash
# Contact sheets of the show: for each effect, sixteen moments spread from the first to
# the last frame it presents in the whole show, then a run of four consecutive frames
# from the middle of its part (to judge motion), all taken from one headless run of the
# whole show with --shots and laid out with their figures by `qdata effect-sheet`. With
# --gallery, the README's screenshots are refreshed from the same run (one chosen
# moment per effect).
#   tools/effect_sheets.sh [--gallery] [BUILD_DIR] [OUT_DIR]
#   defaults: build, BUILD_DIR/effect-sheets
set -euo pipefail
cd "$(dirname "$0")/.."
gallery=0
if [[ ${1:-} == --gallery ]]; then gallery=1; shift; fi
build=${1:-build}
out=${2:-$build/effect-sheets}
quillon=$build/quillon
qdata=$build/tools/qdata/qdata
data=$build/data
fps=70
for f in "$quillon" "$qdata"; do
    [[ -x $f ]] || { echo "effect_sheets: $f not built (./dev build)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The frames each effect presents in the whole show, in show order: the first is frame 1.
stats=$("$quillon" --headless --nosound --data "$data" --fps $fps --stats 2>&1 >/dev/null)
declare -A first count
next=1
while read -r name n; do
    first[$name]=$next
    count[$name]=$n
    next=$((next + n))
done < <(awk '$1 ~ /^[a-z-]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9.]+$/ { print $1, $2 }' <<<"$stats")

# effect, and the frame of its part that the README shows.
effects=(waterfx:1000 blobsfx:171 logo:196 dune:171 djtunfx:672 voxelfx:1411 facemorph:40 zblur:504 tunnelfx:802)
declare -A shots_of
all=()
for entry in "${effects[@]}"; do
    name=${entry%%:*}
    pick=${entry##*:}
    [[ -n ${count[$name]:-} ]] || { echo "effect_sheets: no frame count for $name" >&2; exit 1; }
    a=${first[$name]} n=${count[$name]}
    list=()
    for k in $(seq 0 15); do list+=($((a + (n - 1) * k / 15))); done
    mid=$((a + n / 2))
    for k in 0 1 2 3; do list+=($((mid + k))); done
    shots_of[$name]="${list[*]}"
    all+=("${list[@]}" $((a + pick - 1)))
done
shots=$(printf '%s\n' "${all[@]}" | sort -n | uniq | paste -sd,)
rm -rf "$out/shots"
mkdir -p "$out/shots"
"$quillon" --headless --nosound --data "$data" --fps $fps --shots "$shots" --out "$out/shots" >/dev/null

for entry in "${effects[@]}"; do
    name=${entry%%:*}
    pick=${entry##*:}
    a=${first[$name]} n=${count[$name]}
    pngs=()
    for f in ${shots_of[$name]}; do pngs+=("$(printf '%s/shots/shot-%06d.png' "$out" "$f")"); done
    "$qdata" effect-sheet "$name: frames $a to $((a + n - 1)) of the show at $fps fps, the last row consecutive" \
        $fps "$out/$name.png" "${pngs[@]}"
    if (( gallery )); then cp "$(printf '%s/shots/shot-%06d.png' "$out" $((a + pick - 1)))" "docs/screenshots/$name.png"; fi
done
echo "sheets in $out"
