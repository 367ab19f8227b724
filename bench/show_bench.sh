#!/usr/bin/env bash
# Whole-show figures, printed: headless speed against the show's own length, CPU use of
# one core while the show plays in a window at 70 fps (under Xvfb), peak memory.
# Exits nonzero when a target is missed.
#   bench/show_bench.sh [build-dir] [window-seconds]
set -euo pipefail
build=${1:-build}
window_seconds=${2:-60}
bin=$build/quillon
data=$build/data
[[ -x $bin && -f $data/quillon.xm ]] || { echo "build $build first (quillon and its data)" >&2; exit 2; }
failed=0
check() {   # name, value, comparison, target
    if awk -v v="$2" -v t="$4" "BEGIN { exit !(v $3 t) }"; then
        printf '  %-28s %10s   target %s %s   ok\n' "$1" "$2" "$3" "$4"
    else
        printf '  %-28s %10s   target %s %s   MISSED\n' "$1" "$2" "$3" "$4"
        failed=1
    fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "Headless, virtual clock at 70 fps, unpaced:"
/usr/bin/time -f '%e %M' -o "$tmp/time" "$bin" --headless --nosound --fps 70 --stats --data "$data" \
    > /dev/null 2> "$tmp/stats" < /dev/null
read -r wall rss_kb < "$tmp/time"
frames=$(awk '$1 ~ /^(waterfx|blobsfx|logo|dune|djtunfx|voxelfx|facemorph|zblur|tunnelfx|fade-out)$/ { n += $2 } END { print n }' "$tmp/stats")
show_seconds=$(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 70 }')
speed=$(awk -v s="$show_seconds" -v w="$wall" 'BEGIN { printf "%.1f", s / w }')
echo "  $frames frames = $show_seconds s of show in $wall s"
check "times real time" "$speed" ">=" 20
check "peak memory, MB" "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "<=" 64

echo "Window under Xvfb at 70 fps, no sound, ${window_seconds} s:"
if ! command -v Xvfb > /dev/null; then
    echo "  Xvfb is not installed: skipped"
else
    # Our own X server, so that the show is our direct child and measured alone.
    exec {dfd}> "$tmp/display"
    Xvfb -displayfd "$dfd" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
    display=:$(head -n1 "$tmp/display")
    DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        "$bin" --window --nosound --fps 70 --data "$data" > /dev/null 2>&1 < /dev/null &
    pid=$!
    sleep 5   # past the preload
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "  the show did not start under Xvfb" >&2
        failed=1
    else
        hz=$(getconf CLK_TCK)
        t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
        s0=$(date +%s.%N)
        sleep "$window_seconds"
        t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
        s1=$(date +%s.%N)
        rss=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
        cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
            'BEGIN { printf "%.1f", 100 * (b - a) / hz / (s1 - s0) }')
        check "CPU, per cent of one core" "$cpu" "<=" 10
        check "peak memory in a window, MB" "$rss" "<=" 64
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
fi
exit $failed
