#!/usr/bin/env bash
# Runs the built marrowtone-render on one-shots the way a sample-library
# maker does: at 44.1, 48 and 96 kHz and block sizes from 1 to 8192, mono and
# stereo, singly, in a batch and in shards, a click and a sharp attack come
# out where they went in, a tone is at its full level from its first samples,
# and the input's last sample is in the file; --raw still gives what a
# freshly inserted plug-in plays, late by its latency and fading in.
# Usage: render_alignment_test.sh RENDER
set -u

render=$(realpath "$1")
source "$(dirname "$0")/render-test-support.sh"

require_tools soxi sox

# make_wav FILE RATE CHANNELS SAMPLES EXPRESSION: a 24-bit WAV whose sample i
# is the awk expression on every channel (pi and rate are defined).
make_wav() {
    awk -v rate="$2" -v channels="$3" -v samples="$4" "BEGIN {
        printf \"; Sample Rate %d\n; Channels %d\n\", rate, channels
        pi = atan2(0, -1)
        for (i = 0; i < samples; i++) {
            v = $5
            printf \"%.10f\", i / rate
            for (c = 0; c < channels; c++) printf \" %.10f\", v
            printf \"\n\"
        }
    }" > "$1.dat" && sox "$1.dat" -b 24 "$1" && rm "$1.dat"
}

# measure WAV CHANNEL WHAT FROM TO [LEVEL], over samples FROM to TO-1 of one
# channel (counted from 0): peak (where the largest magnitude is), largest
# (that magnitude), rms, or first-above (where the magnitude first exceeds
# LEVEL; -1 if nowhere).
measure() {
    sox "$1" -t dat - | awk -v column=$(($2 + 2)) -v what="$3" -v from="$4" -v to="$5" -v level="${6:-0}" '
        /^;/ { next }
        { i = n++ }
        i < from || i >= to { next }
        {
            x = $column; m = x < 0 ? -x : x; sum += x * x
            if (m > largest) { largest = m; peak = i }
            if (first == "" && m > level) first = i
        }
        END {
            if (what == "peak") print peak
            else if (what == "largest") printf "%.6f\n", largest
            else if (what == "rms") printf "%.6f\n", sqrt(sum / (to - from))
            else print (first == "" ? -1 : first)
        }'
}

# awk_true EXPRESSION: the status of a comparison of decimals.
awk_true() { awk "BEGIN { exit !($1) }"; }

# The three one-shots, 3000 samples each: clicks of 0.5 on sample 1234 and on
# the last one; a 0.5 square wave starting at sample 1500; a sine whose
# period is 64 samples, starting at sample 0.
make_one_shots() {
    make_wav "$1/click.wav" "$2" "$3" 3000 '(i == 1234 || i == samples - 1) ? 0.5 : 0'
    make_wav "$1/attack.wav" "$2" "$3" 3000 '(i < 1500) ? 0 : ((int((i - 1500) / 200) % 2) ? -0.5 : 0.5)'
    make_wav "$1/tone.wav" "$2" "$3" 3000 '0.5 * sin(2 * pi * i / 64)'
}

# Where the click on sample 1234 comes out. The latency the plug-in reports,
# the one a host compensates, is its delay at low frequencies; at 96 kHz a
# click's peak comes one sample (10 us) after it.
click_position() { case $1 in 96000) echo 1235 ;; *) echo 1234 ;; esac; }

# check_click WAV RATE: the click on its sample at full drive (0.5 leaves the
# filters at 0.17 to 0.28), and the last input sample's click in the file's
# last samples, as loud.
check_click() {
    local channel peak largest last
    for ((channel = 0; channel < $(soxi -c "$1"); channel++)); do
        peak=$(measure "$1" $channel peak 0 2000)
        largest=$(measure "$1" $channel largest 0 2000)
        last=$(measure "$1" $channel largest 2992 3000)
        [ "$peak" = "$(click_position "$2")" ] || fail "$1 channel $channel: the click is at $peak"
        awk_true "$largest > 0.1" || fail "$1 channel $channel: the click peaks at $largest only"
        awk_true "$last > 0.5 * $largest" || fail "$1 channel $channel: the last sample's click peaks at $last only"
    done
}

# check_attack WAV: the square wave reaches half its level within two
# samples of its start (the 18 kHz low-pass smooths the edge), and nothing
# comes before.
check_attack() {
    local channel steady onset before
    for ((channel = 0; channel < $(soxi -c "$1"); channel++)); do
        steady=$(measure "$1" $channel largest 2000 3000)
        onset=$(measure "$1" $channel first-above 0 3000 "$(awk "BEGIN { print $steady / 2 }")")
        before=$(measure "$1" $channel largest 0 1498)
        [ "$onset" -ge 1500 ] && [ "$onset" -le 1502 ] || fail "$1 channel $channel: the attack reaches half its level at $onset"
        awk_true "$before < 0.02 * $steady" || fail "$1 channel $channel: $before before the attack"
    done
}

# check_tone WAV: the first 64 samples are as loud as the steady tone, within 1 %.
check_tone() {
    local channel first steady
    for ((channel = 0; channel < $(soxi -c "$1"); channel++)); do
        first=$(measure "$1" $channel rms 0 64)
        steady=$(measure "$1" $channel rms 2560 2624)
        awk_true "$first > 0.99 * $steady && $first < 1.01 * $steady" \
            || fail "$1 channel $channel: the first 64 samples at $first RMS, the steady tone at $steady"
    done
}

# Every rate, every block size, one file alone.
while read -r rate block channels; do
    dry="dry-$rate-$channels" wet="wet-$rate-$block-$channels"
    mkdir -p "$dry" "$wet"
    [ -e "$dry/click.wav" ] || make_one_shots "$dry" "$rate" "$channels"
    for name in click attack tone; do
        "$render" "$dry/$name.wav" "$wet/$name.wav" --block "$block" --set wow=0 --set flutter=0 --set noise=-80 \
            || fail "$wet/$name.wav: the render exited with $?"
        expect_wav "$wet/$name.wav" "$rate" "$channels" 3000
    done
    check_click "$wet/click.wav" "$rate"
    check_attack "$wet/attack.wav"
    check_tone "$wet/tone.wav"
done <<'TABLE'
44100 1 1
44100 64 2
44100 512 1
44100 8192 2
48000 1 2
48000 64 1
48000 512 2
48000 8192 1
96000 1 1
96000 64 2
96000 512 1
96000 8192 2
TABLE

# A folder of one-shots at three rates, in a batch on two jobs and in two
# shards: every file as lined up as a single render.
mkdir -p library/44k library/48k library/96k
make_one_shots library/44k 44100 2
make_one_shots library/48k 48000 1
make_one_shots library/96k 96000 2
settings=(--set wow=0 --set flutter=0 --set noise=-80 --seed 3)
"$render" --out-dir batch --recursive --jobs 2 "${settings[@]}" library 2> err.txt || fail "batch: $(cat err.txt)"
for k in 1 2; do
    "$render" --out-dir "shard$k" --recursive --shard "$k/2" "${settings[@]}" library 2> err.txt || fail "shard $k: $(cat err.txt)"
done
for folder in 44k:44100 48k:48000 96k:96000; do
    check_click "batch/${folder%:*}/click.wav" "${folder#*:}"
    check_attack "batch/${folder%:*}/attack.wav"
    check_tone "batch/${folder%:*}/tone.wav"
    for name in click attack tone; do
        file=${folder%:*}/$name.wav
        cmp -s "batch/$file" "shard1/$file" || cmp -s "batch/$file" "shard2/$file" || fail "no shard rendered $file as the batch did"
    done
done

# Raw: what a plug-in inserted into a track plays. At 48 kHz it reports 578
# samples of latency; the drive fades in over the first 512-sample block.
mkdir raw
"$render" dry-48000-2/click.wav raw/click.wav --raw --set wow=0 --set flutter=0 --set noise=-80 || fail "raw click: $?"
"$render" dry-48000-2/tone.wav raw/tone.wav --raw --set wow=0 --set flutter=0 --set noise=-80 || fail "raw tone: $?"
expect_wav raw/click.wav 48000 2 3000
[ "$(measure raw/click.wav 0 peak 0 2500)" = 1812 ] || fail "raw: the click is at $(measure raw/click.wav 0 peak 0 2500)"
awk_true "$(measure raw/click.wav 0 largest 2500 3000) < 0.01" || fail "raw: the last sample's click is in the file"
awk_true "$(measure raw/tone.wav 0 rms 578 642) < 0.2 * $(measure raw/tone.wav 0 rms 1218 1282)" \
    || fail "raw: the tone does not fade in"

finish "render alignment"
