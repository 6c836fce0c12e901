#!/usr/bin/env bash
# Speaks one voice of the talking clock into a folder: the greetings, the time phrase, the words
# for hour and minutes, AM and PM, the numbers 00 to 59, two bells and a short silence, each as
# 16-bit mono WAV at 22050 Hz like the suite's other sounds.
# Usage: make_voice.sh ESPEAK SOX ESPEAK_VOICE OUT_DIR
set -euo pipefail
espeak=$1 sox=$2 voice=$3 out=$4
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

say() { # name text
  "$espeak" -v "$voice" -s 150 -w "$tmp/$1.raw.wav" "$2"
  "$sox" "$tmp/$1.raw.wav" -r 22050 -c 1 -b 16 "$tmp/$1.wav" pad 0.05 0.1
  mv "$tmp/$1.wav" "$out/$1.wav"
}

say GoodMorning "Good morning."
say GoodAfternoon "Good afternoon."
say GoodEvening "Good evening."
say TheTimeIs "The time is"
say Hour "hours"
say Minutes "minutes"
say AM "A M"
say PM "P M"
for n in $(seq 0 59); do
  name=$(printf '%02d' "$n")
  if [ "$n" -eq 0 ]; then text="oh oh"; elif [ "$n" -lt 10 ]; then text="oh $n"; else text="$n"; fi
  say "$name" "$text"
done

# Bells: one chime, and a two-tone chime.
"$sox" -n -r 22050 -c 1 -b 16 "$tmp/b1.wav" synth 0.6 sine 880 fade 0.005 0.6 0.4 vol 0.5
"$sox" -n -r 22050 -c 1 -b 16 "$tmp/b2.wav" synth 0.6 sine 660 fade 0.005 0.6 0.4 vol 0.5
cp "$tmp/b1.wav" "$out/DingDong.wav"
"$sox" "$tmp/b1.wav" "$tmp/b2.wav" "$out/DingDong2.wav"
"$sox" -n -r 22050 -c 1 -b 16 "$out/Blank.wav" trim 0 0.2
