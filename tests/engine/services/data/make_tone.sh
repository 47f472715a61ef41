#!/bin/sh
# Writes tone.ogg: half a second of a 440 Hz sine, mono, for the audio backend's tests.
set -e
cd "$(dirname "$0")"
sox -n -r 22050 -c 1 -b 16 /tmp/st-tone.wav synth 0.5 sine 440 vol 0.5
oggenc -Q -q 0 -o tone.ogg /tmp/st-tone.wav
rm -f /tmp/st-tone.wav
