#!/usr/bin/env bash
# Runs marrowtone-render over folders the way a sample-pack maker does: a bad
# file in the middle is reported on one line and the rest are rendered under
# their relative paths; seeded batches are identical byte for byte whatever
# the number of jobs, and three shards run through GNU parallel give exactly
# the single run; refused batches write nothing; an interrupted batch leaves
# only whole files; a terminal shows one progress bar.
# Usage: render_batch_test.sh RENDER
set -u

render=$(realpath "$1")
source "$(dirname "$0")/render-test-support.sh"

require_tools soxi sox parallel script

# files_in DIR: every file below DIR, hidden ones too, as sorted relative paths.
files_in() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# A small library: stereo and mono, WAV, AIFF and FLAC, two levels deep, a
# text file that is no audio, and one unreadable file sorted into the middle.
mkdir -p lib/drums/kicks lib/pads
sox -n -r 48000 -c 2 -b 16 lib/a_bass.wav synth 0.5 sine 55 gain -6
sox -n -r 48000 -c 1 -b 24 lib/drums/kicks/k1.aiff synth 0.25 sine 60 gain -3
sox -n -r 48000 -c 2 -b 16 lib/drums/snare.flac synth 0.3 pinknoise gain -9
sox -n -r 48000 -c 2 -b 16 lib/pads/warm.wav synth 0.7 sine 220 sine 330 gain -12
sox -n -r 48000 -c 2 -b 16 lib/z_lead.wav synth 0.4 square 440 gain -18
echo "not audio" > lib/m_broken.wav
echo "credits" > lib/README.txt
good="a_bass.wav drums/kicks/k1.wav drums/snare.wav pads/warm.wav z_lead.wav"
expected_outputs=$(printf '%s\n' $good | LC_ALL=C sort)

check_library_outputs() {
    expect_wav "$1/a_bass.wav" 48000 2 24000
    expect_wav "$1/drums/kicks/k1.wav" 48000 1 12000
    expect_wav "$1/drums/snare.wav" 48000 2 14400
    expect_wav "$1/pads/warm.wav" 48000 2 33600
    expect_wav "$1/z_lead.wav" 48000 2 19200
    [ "$(files_in "$1")" = "$expected_outputs" ] || fail "$1 holds: $(files_in "$1" | tr '\n' ' ')"
}

# A bad file in the middle: the others are rendered, it is named once, the
# summary counts both, and the status says something failed.
"$render" --out-dir wet --recursive --seed 5 lib > out.txt 2> err.txt
status=$?
[ "$status" -eq 1 ] || fail "a batch with a bad file exited with $status"
check_library_outputs wet
[ "$(grep -c 'm_broken' err.txt)" -eq 1 ] && grep -q "^marrowtone-render: lib/m_broken.wav: " err.txt \
    || fail "the bad file is not named on one line: $(cat err.txt)"
[ "$(tail -n 1 err.txt)" = "marrowtone-render: 5 rendered, 1 failed" ] || fail "summary: $(tail -n 1 err.txt)"
[ "$(wc -l < err.txt)" -eq 2 ] || fail "stderr without a terminal has more than the failure and the summary: $(cat err.txt)"
[ ! -s out.txt ] || fail "stdout is not empty: $(cat out.txt)"

rm lib/m_broken.wav lib/README.txt

# Reproducible: the same seed gives the same bytes with one job or two, and
# another seed changes every file.
"$render" --out-dir again --recursive --seed 5 --jobs 1 lib 2> err.txt || fail "one-job batch: $(cat err.txt)"
"$render" --out-dir twojobs --recursive --seed 5 --jobs 2 lib 2> err.txt || fail "two-job batch: $(cat err.txt)"
"$render" --out-dir other --recursive --seed 6 lib 2> err.txt || fail "other seed: $(cat err.txt)"
[ "$(tail -n 1 err.txt)" = "marrowtone-render: 5 rendered, 0 failed" ] || fail "summary: $(tail -n 1 err.txt)"
for name in $good; do
    cmp -s "wet/$name" "again/$name" || fail "$name differs between runs with the same seed"
    cmp -s "again/$name" "twojobs/$name" || fail "$name differs between --jobs 1 and --jobs 2"
    cmp -s "wet/$name" "other/$name" && fail "$name is the same with another seed"
done
check_library_outputs twojobs

# Three shards through GNU parallel are exactly the single run: every file in
# one shard only, each identical to the single run's.
parallel --will-cite "$render" --out-dir "shard{}" --recursive --seed 5 --shard "{}/3" lib ::: 1 2 3 2> err.txt \
    || fail "parallel shards: $(cat err.txt)"
grep -q "^marrowtone-render: 2 rendered, 0 failed (shard 1/3 of 5 files)$" err.txt || fail "shard summary: $(cat err.txt)"
union=$(for k in 1 2 3; do files_in "shard$k"; done | LC_ALL=C sort)
[ "$union" = "$expected_outputs" ] || fail "the shards together hold: $(echo "$union" | tr '\n' ' ')"
for k in 1 2 3; do
    [ -n "$(files_in "shard$k")" ] || fail "shard $k rendered nothing"
    for name in $(files_in "shard$k"); do
        cmp -s "shard$k/$name" "wet/$name" || fail "shard $k's $name differs from the single run"
    done
done

# Refused before any work: nothing is written and older outputs stay.
expect_refused() {
    local name=$1 expected=$2
    shift 2
    "$render" "$@" > /dev/null 2> err.txt && fail "$name: succeeded"
    grep -qF "$expected" err.txt || fail "$name: stderr is '$(cat err.txt)'"
    [ "$(tail -n 1 err.txt)" = "marrowtone-render: nothing was rendered" ] || fail "$name: last line '$(tail -n 1 err.txt)'"
}

cp lib/a_bass.wav lib/pads/warm.flac
expect_refused "collision" "'lib/pads/warm.flac' and 'lib/pads/warm.wav' would both be written to 'fresh/pads/warm.wav'" \
    --out-dir fresh --recursive lib
[ ! -e fresh ] || fail "a refused batch created its output folder"
rm lib/pads/warm.flac

cp -p wet/pads/warm.wav warm-before.wav
expect_refused "existing outputs" "5 outputs already exist, 'wet/a_bass.wav' the first (--overwrite replaces them)" \
    --out-dir wet --recursive --seed 9 lib
cmp -s wet/pads/warm.wav warm-before.wav || fail "a refused batch changed an existing output"

# The preset is the same for every file: one that cannot be loaded refuses
# the whole batch before its first file, with the single render's message.
presetFolder="$XDG_CONFIG_HOME/Application Support/Quillfen/Tape"
mkdir -p "$presetFolder" && : > "$presetFolder/usr_Empty.mtpreset"
expect_refused "unloadable preset" "marrowtone-render: cannot load preset 'usr_Empty': the file is empty" \
    --out-dir unloadable --recursive --preset usr_Empty lib
[ ! -e unloadable ] || fail "a batch with an unloadable preset created its output folder"
rm "$presetFolder/usr_Empty.mtpreset"

cp -r lib original
expect_refused "over the inputs" "refusing to overwrite the input 'lib/a_bass.wav'" --out-dir lib --overwrite lib
diff -r lib original > /dev/null || fail "the inputs changed"

"$render" --out-dir wet --recursive --seed 9 --overwrite lib 2> err.txt || fail "--overwrite: $(cat err.txt)"
cmp -s wet/pads/warm.wav other/pads/warm.wav && fail "--overwrite kept the old output"
cmp -s wet/pads/warm.wav warm-before.wav && fail "--overwrite did not replace the output"
check_library_outputs wet

# Interrupted: SIGTERM (what a scheduler or parallel sends) part-way through
# long files leaves only whole outputs and no unfinished ones.
mkdir long
sox -n -r 48000 -c 2 -b 16 long/take.wav synth 40 sine 100 gain -12
for i in 1 2 3 4 5 6; do ln -s "$work/long/take.wav" "long/take$i.wav"; done
"$render" --out-dir cut --jobs 2 long 2> err.txt &
pid=$!
for _ in $(seq 200); do
    [ -n "$(find cut -name '.*partial*' 2> /dev/null)" ] && break
    sleep 0.05
done
[ -n "$(find cut -name '.*partial*' 2> /dev/null)" ] || fail "no render was under way to interrupt"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 143 ] || fail "the interrupted batch exited with $status, not by its SIGTERM"
grep -q "not rendered: interrupted$" err.txt || fail "no interruption summary: $(cat err.txt)"
[ -z "$(find cut -name '.*' -type f)" ] || fail "unfinished files left: $(find cut -name '.*' -type f)"
[ "$(files_in cut | wc -l)" -lt 7 ] || fail "the interrupted batch rendered everything"
for name in $(files_in cut); do
    expect_wav "cut/$name" 48000 2 1920000
done

# A single seeded render is reproducible too; batch options need --out-dir.
"$render" lib/z_lead.wav one.wav --seed 3 && "$render" lib/z_lead.wav two.wav --seed 3 || fail "seeded render failed"
cmp -s one.wav two.wav || fail "two single renders with the same seed differ"
"$render" lib/z_lead.wav three.wav 2> /dev/null && "$render" lib/z_lead.wav four.wav 2> /dev/null
cmp -s three.wav four.wav && fail "two unseeded renders are identical"
"$render" lib/z_lead.wav five.wav --jobs 2 2> err.txt && fail "--jobs without --out-dir succeeded"
grep -q "^marrowtone-render: --jobs applies only to a batch" err.txt || fail "--jobs alone: $(cat err.txt)"

# On a terminal one bar counts the files and the time left; it ends on its own line.
script -qec "'$render' --out-dir tty --recursive lib" /dev/null > tty.txt 2>&1 || fail "batch on a terminal failed"
grep -q "5/5 files, 0:00 left" tty.txt || fail "no progress bar on a terminal: $(tr '\r' '|' < tty.txt)"
grep -q "^marrowtone-render: 5 rendered, 0 failed" tty.txt || fail "the summary does not start a line: $(tr '\r' '|' < tty.txt)"

finish "render batch"
