#!/usr/bin/env bash
# Whole-show figures, printed beside their targets: headless speed against the show's
# own length, the heaviest effect frames against one nblit32 (each ratio from one
# run), the time from exec to the first frame in a window, the same at --start, from
# the seek keys to the frame they land on, what the copies kept for seeking back cost
# (the keeper's CPU at the show's start, the memory of the whole group), and CPU use of one core
# while the show plays in a window at 70 fps under Xvfb (1280x1024) in each screen
# mode, the program's, its X server's and their sum (the target is for the sum: the
# server's copy of every frame is part of the window's cost), with peak memory: the
# three modes play at once, each under its own server, so that they are measured over
# the same stretch of the show and the same moments of the machine. Exits nonzero when
# a target is missed.
#   bench/show_bench.sh [build-dir] [window-seconds, from 2 s in; default the whole show]
set -euo pipefail
build=${1:-build}
window_seconds=${2:-200}
bin=$build/quillon
data=$build/data
[[ -x $bin && -f $data/quillon.xm ]] || { echo "build $build first (quillon and its data)" >&2; exit 2; }
for b in bench_fx1 bench_scenes; do
    [[ -x $build/$b ]] || { echo "build $build/$b first" >&2; exit 2; }
done
failed=0
check() {   # name, value, comparison, target
    if awk -v v="$2" -v t="$4" "BEGIN { exit !(v $3 t) }"; then
        printf '  %-40s %8s   target %s %s   ok\n' "$1" "$2" "$3" "$4"
    else
        printf '  %-40s %8s   target %s %s   MISSED\n' "$1" "$2" "$3" "$4"
        failed=1
    fi
}
tmp=$(mktemp -d)
xvfbs=()
cleanup() {
    ((${#xvfbs[@]})) && kill "${xvfbs[@]}" 2>/dev/null && wait "${xvfbs[@]}" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "Headless whole show, virtual clock at 70 fps, unpaced, --nosound:"
/usr/bin/time -f '%e %M' -o "$tmp/time" "$bin" --headless --nosound --fps 70 --stats --data "$data" \
    > /dev/null 2> "$tmp/stats" < /dev/null
read -r wall rss_kb < "$tmp/time"
frames=$(awk '$1 ~ /^(waterfx|blobsfx|logo|dune|djtunfx|voxelfx|facemorph|zblur|tunnelfx|fade-out)$/ { n += $2 } END { print n }' "$tmp/stats")
show_seconds=$(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 70 }')
speed=$(awk -v s="$show_seconds" -v w="$wall" 'BEGIN { printf "%.1f", s / w }')
echo "  $frames frames = $show_seconds s of show in $wall s"
check "times real time" "$speed" ">=" 50
check "peak memory, MB" "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "<=" 64

echo "Heaviest effect frames against one nblit32 measured in the same run:"
"$build/bench_fx1" --benchmark_filter=none > "$tmp/fx1" 2>&1 || true
ratio() { awk -v name="$1" 'index($0, name) == 1 { for (i = 1; i <= NF; ++i) if ($i == "x") print $(i - 1) }' "$tmp/fx1"; }
"$build/bench_scenes" --benchmark_filter='^BM_(nblit32|logo_frame|facemorph_frame)/' --benchmark_format=csv \
    > "$tmp/scenes" 2>/dev/null || true
scene() {   # benchmark name: its median against nblit32's
    awk -F, -v name="\"$1/" 'index($1, "\"BM_nblit32/") == 1 && /_median/ { b = $3 }
                              index($1, name) == 1 && /_median/ { l = $3 }
                              END { if (b > 0 && l > 0) printf "%.2f", l / b }' "$tmp/scenes"
}
logo=$(scene BM_logo_frame)
face=$(scene BM_facemorph_frame)
check "metaballs frame, 99 balls" "$(ratio 'metaballs frame, 99 balls')" "<=" 15
check "logo frame (plasma and logo)" "${logo:-none}" "<=" 15
check "facemorph frame (the 3D morph)" "${face:-none}" "<=" 15
check "bump tunnel frame" "$(ratio 'bump tunnel frame')" "<=" 15
check "water frame (rain, sprite, leaves)" "$(ratio 'water frame')" "<=" 15

# Recording: the whole show through ffmpeg at the default size (1600x1200), on every
# core and on two (taskset), against the show's length; then frames of the file against
# the --shots of the same run, both brought to the file's own form (scaled, 4:2:0), so
# that only the encoder's error is measured: a frame is its shot when it is far closer to
# it than to the shot of the next frame.
if command -v ffmpeg > /dev/null && command -v taskset > /dev/null; then
    cores=$(nproc)
    shots=(700 7000 14000)
    echo "Recording the whole show with --video at 1600x1200 (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
    list=""
    for n in "${shots[@]}"; do list+="$n,$((n + 1)),"; done
    list=${list%,}
    rec_run() {   # label, cpus, target, extra options...
        local label=$1 cpus=$2 target=$3; shift 3
        local run=(); [[ -n $cpus ]] && run=(taskset -c "$cpus")
        rm -rf "$tmp/rec" && mkdir "$tmp/rec"
        /usr/bin/time -f '%e' -o "$tmp/time" "${run[@]}" "$bin" --headless --nosound --fps 70 --data "$data" \
            --video "$tmp/rec/show.mp4" "$@" > /dev/null 2> "$tmp/rec/err" < /dev/null
        local wall size
        wall=$(cat "$tmp/time")
        size=$(awk -v b="$(stat -c %s "$tmp/rec/show.mp4")" 'BEGIN { printf "%.0f", b / 1e6 }')
        echo "  $label: $show_seconds s of show in $wall s, $size MB"
        check "recording on $label, times real time" \
            "$(awk -v s="$show_seconds" -v w="$wall" 'BEGIN { printf "%.2f", s / w }')" ">=" "$target"
    }
    rec_run "$cores cores" "" 4 --shots "$list" --out "$tmp/rec"
    as_file() {   # picture, output: the picture as the file holds it (1600x1200, 4:2:0, BT.709)
        ffmpeg -hide_banner -loglevel error -y -i "$1" \
            -vf scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p -f rawvideo "$2"
    }
    psnr() {   # two 1600x1200 4:2:0 frames: the luma's PSNR in dB
        ffmpeg -hide_banner -f rawvideo -pix_fmt yuv420p -s 1600x1200 -i "$1" -f rawvideo -pix_fmt yuv420p \
            -s 1600x1200 -i "$2" -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p'
    }
    for n in "${shots[@]}"; do
        ffmpeg -hide_banner -loglevel error -y -i "$tmp/rec/show.mp4" -vf "select=eq(n\\,$((n - 1)))" -frames:v 1 \
            -pix_fmt yuv420p -f rawvideo "$tmp/rec/file.yuv"
        as_file "$(printf '%s/rec/shot-%06d.png' "$tmp" "$n")" "$tmp/rec/own.yuv"
        as_file "$(printf '%s/rec/shot-%06d.png' "$tmp" "$((n + 1))")" "$tmp/rec/next.yuv"
        own=$(psnr "$tmp/rec/file.yuv" "$tmp/rec/own.yuv")
        next=$(psnr "$tmp/rec/file.yuv" "$tmp/rec/next.yuv")
        echo "  frame $n of the file: $own dB from its shot, $next dB from the next frame's"
        check "frame $n of the file against its shot, dB" "$own" ">=" 40
        check "frame $n, closer to its shot than to the next" \
            "$(awk -v a="$own" -v b="$next" 'BEGIN { print (a == "inf" || a > b + 6) ? 1 : 0 }')" "==" 1
    done
    rec_run "2 cores (taskset -c 0,1)" "0,1" 1
else
    echo "Recording: ffmpeg or taskset is not installed, skipped"
fi

if ! command -v Xvfb > /dev/null; then
    echo "Window: Xvfb is not installed, skipped"
    exit $failed
fi
# Our own X servers, so that each show is our direct child and measured alone.
start_xvfb() {   # name: sets display and xvfb (the server's pid)
    exec {dfd}> "$tmp/display-$1"
    Xvfb -displayfd "$dfd" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    xvfbs+=($xvfb)
    for _ in $(seq 100); do [[ -s $tmp/display-$1 ]] && break; sleep 0.1; done
    display=:$(head -n1 "$tmp/display-$1")
}
show() {   # extra options...
    DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        "$bin" --window --nosound --fps 70 --data "$data" "$@" > /dev/null 2>&1 < /dev/null &
    pid=$!
}
start_xvfb first

echo "Window under Xvfb 1280x1024, --nosound: exec to the first presented frame (median of 5):"
# The first frame's screenshot marks it: written right after the frame is shown.
times=()
for _ in 1 2 3 4 5; do
    rm -rf "$tmp/shot"
    mkdir "$tmp/shot"
    t0=$(date +%s%N)
    show --shots 1 --out "$tmp/shot"
    until [[ -e $tmp/shot/shot-000001.png ]] || ! kill -0 "$pid" 2>/dev/null; do :; done
    t1=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -e $tmp/shot/shot-000001.png ]] || { echo "  the show did not start under Xvfb" >&2; exit 1; }
    times+=($(( (t1 - t0) / 1000000 )))
done
first=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "  runs: ${times[*]} ms"
check "first frame, ms" "$first" "<=" 150

echo "Window under Xvfb 1280x1024, --nosound: exec to the first frame shown at --start (median of 3):"
# A start computes the frames before its frame, not shown, so the time grows with the
# show before the frame; the target is for the first minute, the rest are figures.
for at in 5 30 60 120 200; do
    frame=$((at * 70 + 1))
    name=$(printf 'shot-%06d.png' "$frame")
    times=()
    for _ in 1 2 3; do
        rm -rf "$tmp/shot"
        mkdir "$tmp/shot"
        t0=$(date +%s%N)
        show --start "$at" --shots "$frame" --out "$tmp/shot"
        until [[ -e $tmp/shot/$name ]] || ! kill -0 "$pid" 2>/dev/null; do :; done
        t1=$(date +%s%N)
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [[ -e $tmp/shot/$name ]] || { echo "  no frame $frame under Xvfb" >&2; exit 1; }
        times+=($(( (t1 - t0) / 1000000 )))
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
    if ((at <= 60)); then
        check "seek to ${at} s, ms" "$median" "<=" 500
    else
        printf '  %-40s %8s   (no target)\n' "seek to ${at} s, ms" "$median"
    fi
done

echo "Window under Xvfb 1280x1024, --nosound: the seek keys, key to the first frame shown there (median of 3):"
# Up and Down pressed by script at the second frame shown after --start (the presses of
# one poll add up: six Ups are one seek of 30 s). A seek forward goes on from the
# running show, computing only the frames it skips; a seek back plays on from the
# latest copy of the show kept before its frame (the keeper computes the show beside
# the player, from its start, as fast as the player's own --start does). Measured from
# the frame before the key (shown at most one frame, 14 ms, before the key is read) to
# the frame the seek lands on.
for at in 30 90 180; do
    for dir in forward back; do
        for by in 5 30 60; do
            key=Up sign=1
            [[ $dir == back ]] && key=Down sign=-1
            keys=""
            for ((k = 0; k < by / 5; k++)); do keys+="${keys:+,}2:$key"; done
            first=$((at * 70 + 1))
            lands=$((first + 1 + sign * by * 70))
            ((lands < 1)) && lands=1
            name=$(printf '%s %2d s at %d:%02d, ms' "$dir" "$by" $((at / 60)) $((at % 60)))
            if ((lands > frames)); then
                printf '  %-40s %8s   (past the show'"'"'s end)\n' "$name" "-"
                continue
            fi
            before=$(printf 'shot-%06d.png' "$first")
            after=$(printf 'shot-%06d.png' "$lands")
            times=()
            for _ in 1 2 3; do
                rm -rf "$tmp/shot"
                mkdir "$tmp/shot"
                show --start "$at" --keys "$keys" --shots "$first,$lands" --out "$tmp/shot"
                until [[ -e $tmp/shot/$before ]] || ! kill -0 "$pid" 2>/dev/null; do :; done
                t0=$(date +%s%N)
                until [[ -e $tmp/shot/$after ]] || ! kill -0 "$pid" 2>/dev/null; do :; done
                t1=$(date +%s%N)
                kill "$pid" 2>/dev/null || true
                wait "$pid" 2>/dev/null || true
                [[ -e $tmp/shot/$after ]] || { echo "  no frame $lands under Xvfb" >&2; exit 1; }
                times+=($(( (t1 - t0) / 1000000 )))
            done
            median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
            check "$name" "$median" "<=" 500
        done
    done
done
echo "  load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "Window under Xvfb 1280x1024, --nosound: the copies kept for seeking back, 5 s from the start:"
# The keeper is the program's first child; its snapshots are the keeper's children.
# PSS shares each page among the processes that map it: the group's real cost.
show
sleep 5
keeper=$(ps -o pid= --ppid "$pid" | head -n1 | tr -d ' ')
if [[ -z $keeper ]]; then
    echo "  no keeper under Xvfb" >&2
    exit 1
fi
group=("$pid" "$keeper" $(ps -o pid= --ppid "$keeper"))
keeper_cpu=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$keeper/stat")
read -r rss pss < <(for p in "${group[@]}"; do cat "/proc/$p/smaps_rollup"; done |
                    awk '/^Rss:/ { r += $2 } /^Pss:/ { s += $2 } END { printf "%.1f %.1f\n", r / 1024, s / 1024 }')
echo "  ${#group[@]} processes (the program, the keeper, $((${#group[@]} - 2)) snapshots): RSS $rss MB in all"
printf '  %-40s %8s   (no target)\n' "keeper's CPU for the whole show, s" "$keeper_cpu"
check "the group's memory (PSS), MB" "$pss" "<=" 128
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

modes=(320x200x32 320x200x24 640x480x32)
echo "Window under Xvfb 1280x1024 at 70 fps, --nosound, the three modes at once, ${window_seconds} s from 2 s in:"
hz=$(getconf CLK_TCK)
pids=()
servers=()
for mode in "${modes[@]}"; do
    start_xvfb "$mode"
    show --vbe-modes "$mode"
    pids+=($pid)
    servers+=($xvfb)
done
sleep 2   # past the preload
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }   # user and system time of a process
t0=()
x0=()
for i in "${!modes[@]}"; do
    if ! kill -0 "${pids[$i]}" 2>/dev/null; then
        echo "  the show did not start under Xvfb in ${modes[$i]}" >&2
        exit 1
    fi
    t0+=($(ticks "${pids[$i]}"))
    x0+=($(ticks "${servers[$i]}"))
done
s0=$(date +%s.%N)
sleep "$window_seconds"
s1=$(date +%s.%N)
percent() {   # ticks before, after: per cent of one core over the window
    awk -v a="$1" -v b="$2" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / (s1 - s0) }'
}
for i in "${!modes[@]}"; do
    p=${pids[$i]}
    t1=$(ticks "$p")
    x1=$(ticks "${servers[$i]}")
    rss=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$p/status")
    cpu=$(percent "${t0[$i]}" "$t1")
    xcpu=$(percent "${x0[$i]}" "$x1")
    echo "  ${modes[$i]}: CPU, per cent of one core: program $cpu, X server $xcpu"
    check "${modes[$i]}: CPU with its X server, %" "$(awk -v a="$cpu" -v b="$xcpu" 'BEGIN { printf "%.2f", a + b }')" "<=" 5
    check "${modes[$i]}: peak memory, MB" "$rss" "<=" 64
done
kill "${pids[@]}" 2>/dev/null || true
wait "${pids[@]}" 2>/dev/null || true
exit $failed
