#!/usr/bin/env bash
# Checks the show's music end to end: cue table and show timing, levels measured by
# sox, the second player's length, and a spectrogram to look at.
#   tools/musicgen/check_music.sh [BUILD_DIR] [OUT_DIR]
# Exits nonzero when any rule is broken.
set -euo pipefail
build=${1:-build}
out=${2:-out}
xm=$build/data/quillon.xm
tools=$build/tools/musicgen
mkdir -p "$out"
status=0

"$tools/musiccheck" "$xm" || status=1

"$tools/musicgen_render" "$xm" "$out/quillon.wav" 48000
stats=$(sox "$out/quillon.wav" -n stats 2>&1)
peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
dc=$(awk '/^DC offset/ {print $3}' <<<"$stats")
echo "sox: peak $peak dBFS, RMS $rms dBFS, DC $dc"
awk -v p="$peak" 'BEGIN { exit !(p < -0.5) }' || { echo "FAIL: peak not below -0.5 dBFS"; status=1; }
awk -v r="$rms" 'BEGIN { exit !(r >= -20 && r <= -12) }' || { echo "FAIL: RMS outside -20..-12 dBFS"; status=1; }
awk -v d="$dc" 'BEGIN { exit !(d < 0.002 && d > -0.002) }' || { echo "FAIL: DC offset"; status=1; }

if command -v xmp >/dev/null; then
    xmp --nocmd --norc -q -f 48000 -d wav -o "$out/quillon_xmp.wav" "$xm" >/dev/null 2>&1
    a=$(soxi -D "$out/quillon.wav")
    b=$(soxi -D "$out/quillon_xmp.wav")
    echo "length: libopenmpt $a s, libxmp $b s"
    awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= a * 0.01) }' ||
        { echo "FAIL: the players disagree on the length"; status=1; }
else
    echo "xmp not installed: second player not checked"
fi

sox "$out/quillon.wav" -n spectrogram -x 2000 -y 513 -t "quillon.xm" -o "$out/spectrogram.png"
echo "spectrogram: $out/spectrogram.png"
if ((status)); then echo "check_music: FAILED"; else echo "check_music: passed"; fi
exit $status
