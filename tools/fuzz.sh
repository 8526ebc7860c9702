#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 60) from the project's seeds and, when it is
# there, the shared corpus. A crash leaves its input in build-fuzz/crashes/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/setup.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz
shared=../shared/corpus
work=build-fuzz/run
mkdir -p "$work" build-fuzz/crashes
# Seeds for the disc image reader: small images made here, each behind its container byte.
seedImages="$work/discimage-seeds"
tree="$work/discimage-tree"
mkdir -p "$seedImages" "$tree/DIR/SUB"
echo marker >"$tree/Vex.ico"; head -c 3000 /dev/zero >"$tree/DIR/PIC.QWC"
echo x >"$tree/DIR/SUB/Long name.QWV"
for opts in "" "-J" "-R" "-R -J"; do
    name=$(echo "iso$opts" | tr -d ' -')
    { printf '\000'; genisoimage -quiet $opts "$tree"; } >"$seedImages/$name"
done
# A Nero image of the same tree: old footer (NERO, DAOI) and new one (NER5, DAOX), each round one
# MODE1/2048 track at the start of the file.
for form in 0 1; do
    genisoimage -quiet -J "$tree" | perl -e 'local $/; my $iso = <STDIN>; my $n = length $iso;
        my ($new) = @ARGV; my $e = "\0" x 12 . pack("n", 2048) . "\0" x 4 .
            ($new ? pack("Q>Q>Q>", 0, 0, $n) : pack("NNN", 0, 0, $n));
        my $d = pack("N", 22 + length $e) . "\0" x 14 . "\0\0\1\1" . $e;
        print "\003", $iso, ($new ? "DAOX" : "DAOI"), pack("N", length $d), $d, "END!", pack("N", 0),
            ($new ? "NER5" . pack("Q>", $n) : "NERO" . pack("N", $n));' $form >"$seedImages/nrg$form"
done
# Seeds for the CHD reader: the same tree as a data track with a short tone after it, turned into a
# CHD by chdman with each codec it offers.
chdSeeds="$work/chd-seeds"
mkdir -p "$chdSeeds"
genisoimage -quiet -o "$work/chd-data.iso" "$tree"
perl -e 'print pack("s<*", map { int(8000 * sin($_ / 9)) } 1 .. 588 * 2 * 30)' >"$work/chd-tone.raw"
cat "$work/chd-data.iso" "$work/chd-tone.raw" >"$work/chd.bin"
dataFrames=$(( $(stat -c %s "$work/chd-data.iso") / 2048 ))
printf 'FILE "chd.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 %02d:%02d:%02d\n' \
    $(( dataFrames / 4500 )) $(( dataFrames / 75 % 60 )) $(( dataFrames % 75 )) >"$work/chd.cue"
for codec in default cdlz cdzl cdfl zlib lzma huff flac none; do
    options=(); [ "$codec" = default ] || options=(-c "$codec")
    chdman createcd -f -i "$work/chd.cue" -o "$chdSeeds/$codec.chd" "${options[@]}" >/dev/null 2>&1
done
for target in packedpicture strtoint namescans bitmap discimage midilength cuesheet cuetracks clonecd alcohol chd; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    seeds=(fuzz/seeds/$target)
    # The bitmap reader starts from real bitmaps: the repository's own, and the shared corpus's when it is there.
    [ "$target" = bitmap ] && seeds+=(tests/data/bmpsuite/g tests/data/bmpsuite/b)
    [ "$target" = bitmap ] && [ -d "$shared" ] && seeds+=("$shared/bmp" "$shared/bmpsuite/g" "$shared/bmpsuite/b")
    [ "$target" = discimage ] && seeds=("$seedImages")
    [ "$target" = chd ] && seeds=("$chdSeeds")
    start=$(date +%s)
    QT_QPA_PLATFORM=offscreen ./build-fuzz/fuzz/fuzz_$target "$corpus" "${seeds[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/$target- 2>"$work/$target.log" || {
        tail -40 "$work/$target.log"
        echo "fuzz_$target: FAILED"
        exit 1
    }
    runs=$(grep -m1 'stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}')
    echo "fuzz_$target: ${runs:-?} inputs in $(( $(date +%s) - start )) s, no crash"
done
