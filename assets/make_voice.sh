#!/usr/bin/env bash
# Speaks one talking-clock voice into a folder: the words and the numbers 00 to 59 in the given
# espeak-ng voice, the two bells made by sox, "Blank" a short silence; all 16-bit mono 22050 Hz.
#   make_voice.sh ESPEAK_NG SOX VOICE OUTDIR
set -euo pipefail
espeak=$1 sox=$2 voice=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

speak() { # name text
    "$espeak" -v "$voice" -s 150 -w "$work/raw.wav" "$2"
    "$sox" "$work/raw.wav" -r 22050 -c 1 -b 16 "$out/$1.wav" pad 0.05 0.1
}
bell() { # name freq:secs...
    local parts=() i=0
    shift_name=$1
    shift
    for beep in "$@"; do
        "$sox" -n -r 22050 -c 1 -b 16 "$work/b$i.wav" synth "${beep#*:}" sine "${beep%%:*}" fade 0.005 "${beep#*:}" 0.2 vol 0.5
        parts+=("$work/b$i.wav")
        i=$((i + 1))
    done
    "$sox" "${parts[@]}" "$out/$shift_name.wav"
}

"$sox" -n -r 22050 -c 1 -b 16 "$out/Blank.wav" trim 0 0.3
bell DingDong 660:0.45 523:0.6
bell DingDong2 784:0.35 660:0.35 523:0.6
speak GoodMorning "Good morning"
speak GoodAfternoon "Good afternoon"
speak GoodEvening "Good evening"
speak TheTimeIs "The time is"
speak Hour "hours"
speak Minutes "minutes"
speak AM "A M"
speak PM "P M"
for n in $(seq 0 59); do
    name=$(printf '%02d' "$n")
    if [ "$n" -eq 0 ]; then text="zero zero"; elif [ "$n" -lt 10 ]; then text="oh $n"; else text="$n"; fi
    speak "$name" "$text"
done
touch "$out/.complete"
