#!/usr/bin/env bash
# Contact sheets of the show: for each effect, eight moments spread over its whole part,
# taken headless with --part and --shots, laid out with their figures by
# `qdata effect-sheet`. With --gallery, the README's screenshots are refreshed from the
# same shots (one chosen moment per effect).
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

# The frames each effect presents in the whole show.
stats=$("$quillon" --headless --nosound --data "$data" --fps $fps --stats 2>&1 >/dev/null)
frames_of() { awk -v e="$1" '$1 == e && $2 ~ /^[0-9]+$/ { print $2; exit }' <<<"$stats"; }

# effect, and the frame of its part that the README shows.
effects=(waterfx:1000 blobsfx:171 logo:196 dune:171 djtunfx:672 voxelfx:1411 facemorph:40 zblur:504 tunnelfx:802)
for entry in "${effects[@]}"; do
    name=${entry%%:*}
    pick=${entry##*:}
    n=$(frames_of "$name")
    [[ -n $n ]] || { echo "effect_sheets: no frame count for $name" >&2; exit 1; }
    # Eight moments: the ends of eight equal slices, the last two frames short of the end.
    shots=()
    for k in 1 2 3 4 5 6 7 8; do
        f=$(( n * k / 8 ))
        (( k == 8 )) && f=$(( n - 2 ))
        shots+=("$f")
    done
    dir=$out/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    list=$(IFS=,; echo "${shots[*]},$pick")
    "$quillon" --headless --nosound --data "$data" --fps $fps --part "$name" --shots "$list" --out "$dir" >/dev/null
    pngs=()
    for f in "${shots[@]}"; do pngs+=("$(printf '%s/shot-%06d.png' "$dir" "$f")"); done
    "$qdata" effect-sheet "$name: $n frames at $fps fps" $fps "$out/$name.png" "${pngs[@]}"
    if (( gallery )); then cp "$(printf '%s/shot-%06d.png' "$dir" "$pick")" "docs/screenshots/$name.png"; fi
done
echo "sheets in $out"
