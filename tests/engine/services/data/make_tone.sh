#!/bin/sh
# Writes the audio tests' fixtures. tone.ogg: half a second of a 440 Hz sine, mono, 22050 Hz.
set -e
cd "$(dirname "$0")"
sox -n -r 22050 -c 1 -b 16 /tmp/st-tone.wav synth 0.5 sine 440 vol 0.5
oggenc -Q -q 0 -o tone.ogg /tmp/st-tone.wav
rm -f /tmp/st-tone.wav
# stereo.ogg: a quarter second at 48000 Hz, 440 Hz left and 660 Hz right, for the decoder's tests.
sox -n -r 48000 -c 2 -b 16 /tmp/st-stereo.wav synth 0.25 sine 440 sine 660 vol 0.5
oggenc -Q -q 0 -o stereo.ogg /tmp/st-stereo.wav
rm -f /tmp/st-stereo.wav
