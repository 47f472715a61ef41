"""Sound effects and the looping music, synthesised in numpy and encoded with oggenc.

oggenc is given a fixed stream serial number, so its output is the same on every run with the
same vorbis-tools and libvorbis; other library versions may produce other bytes.
"""

import os
import subprocess
import tempfile
import wave

import numpy as np

from .files import replaced_path

RATE = 44100


def t_axis(seconds):
    return np.arange(int(RATE * seconds)) / RATE


def env(n, attack=0.005, release=0.05, hold=None):
    """Linear attack, then exponential-ish decay to zero at the end."""
    e = np.ones(n)
    a = max(1, int(attack * RATE))
    e[:a] = np.linspace(0, 1, a)
    r = max(1, int(release * RATE))
    e[-r:] *= np.linspace(1, 0, r)
    return e


def decay(n, k):
    return np.exp(-np.arange(n) / RATE * k)


def sine_sweep(f0, f1, seconds, curve=1.0):
    t = t_axis(seconds)
    f = f0 + (f1 - f0) * (t / seconds) ** curve
    return np.sin(2 * np.pi * np.cumsum(f) / RATE)


def tone(freq, seconds, shape="sine", duty=0.5):
    t = t_axis(seconds)
    ph = (freq * t) % 1.0
    if shape == "sine":
        return np.sin(2 * np.pi * ph)
    if shape == "square":
        # Band-limited pulse (sum of harmonics up to 7 kHz): a naive square wave aliases and
        # sounds harsh.
        out = np.zeros_like(t)
        k = 1
        while k * freq < 7000 or k == 1:
            amp = 2.0 / (k * np.pi) * np.sin(k * np.pi * duty)
            out += amp * np.cos(2 * np.pi * k * freq * t - k * np.pi * duty)
            k += 1
        return out * 0.75
    if shape == "triangle":
        return 4 * np.abs(ph - 0.5) - 1
    if shape == "bell":
        return (np.sin(2 * np.pi * ph) + 0.3 * np.sin(2 * np.pi * ((freq * 2.76 * t) % 1))
                + 0.15 * np.sin(2 * np.pi * ((freq * 5.4 * t) % 1)))
    raise ValueError(shape)


def lowpass(x, cutoff):
    a = np.exp(-2 * np.pi * cutoff / RATE)
    y = np.zeros_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc = (1 - a) * v + a * acc
        y[i] = acc
    return y


def noise(seconds, seed):
    return np.random.default_rng(seed).uniform(-1, 1, int(RATE * seconds))


def place(buf, sig, at):
    i = int(at * RATE)
    n = min(len(sig), len(buf) - i)
    buf[i:i + n] += sig[:n]


def note_freq(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + (octave - 4) * 12) / 12)


def pluck(freq, seconds, shape="square", k=6.0, duty=0.5):
    s = tone(freq, seconds, shape, duty)
    return s * decay(len(s), k) * env(len(s), 0.003, min(0.03, seconds / 3))


def finish(x, peak=0.8, fade_in=0.003, fade_out=0.02):
    x = x - np.mean(x)
    m = np.max(np.abs(x))
    if m > 0:
        x = x / m * peak
    n = len(x)
    fi = max(1, int(fade_in * RATE))
    fo = max(1, int(fade_out * RATE))
    x[:fi] *= np.linspace(0, 1, fi)
    x[-fo:] *= np.linspace(1, 0, fo)
    return x


def jingle(notes, step, tail, shape="square", k=5.0, chord=None):
    total = step * len(notes) + tail
    buf = np.zeros(int(RATE * total))
    for i, nt in enumerate(notes):
        if nt:
            ln = tail if i == len(notes) - 1 else step * 1.6
            place(buf, pluck(note_freq(nt), ln, shape, k if i < len(notes) - 1 else 3.0, 0.25),
                  i * step)
            place(buf, 0.5 * pluck(note_freq(nt) * 2, ln, "triangle", k * 1.5), i * step)
    if chord:
        for nt in chord:
            place(buf, 0.4 * pluck(note_freq(nt), tail, "triangle", 2.5), step * (len(notes) - 1))
    return buf


def effects():
    fx = {}
    fx["se00"] = sine_sweep(1400, 700, 0.07) * decay(int(0.07 * RATE), 40)
    n = noise(0.32, 1)
    whoosh = lowpass(n, 2500) - lowpass(n, 500)
    e = np.sin(np.linspace(0, np.pi, len(whoosh))) ** 2
    fx["se01"] = whoosh * e + 0.2 * sine_sweep(300, 900, 0.32) * e
    for i, (pitch, seed) in enumerate(((1.0, 2), (1.15, 3), (0.9, 4), (1.3, 5))):
        ln = 0.5
        s = lowpass(noise(ln, seed), 1800 * pitch) * decay(int(ln * RATE), 9)
        rng = np.random.default_rng(seed)
        for b in range(5):
            at = rng.uniform(0.04, 0.3)
            f = rng.uniform(500, 1100) * pitch
            blip = sine_sweep(f, f * 1.8, 0.06) * decay(int(0.06 * RATE), 50) * 0.5
            place(s, blip, at)
        fx["se%02d" % (2 + i)] = s
    mg = np.zeros(int(0.6 * RATE))
    for k in range(5):
        w = lowpass(noise(0.09, 10 + k), 3500) * decay(int(0.09 * RATE), 30)
        place(mg, w + 0.4 * sine_sweep(500, 900, 0.09) * decay(int(0.09 * RATE), 30), k * 0.1)
    fx["se06"] = mg
    lz = sine_sweep(2000, 260, 0.55, 0.6)
    lz = lz * (0.7 + 0.3 * np.sin(2 * np.pi * 30 * t_axis(0.55))) * decay(len(lz), 4)
    fx["se07"] = lz + 0.3 * np.sign(lz) * decay(len(lz), 6)
    boom_n = lowpass(noise(1.0, 20), 700) * decay(int(RATE), 4.5)
    boom = boom_n + 0.9 * sine_sweep(120, 35, 1.0) * decay(int(RATE), 5)
    fx["se08"] = boom
    sel = np.zeros(int(0.16 * RATE))
    place(sel, pluck(note_freq("E6"), 0.07, "square", 20, 0.25), 0)
    place(sel, pluck(note_freq("A6"), 0.09, "square", 20, 0.25), 0.06)
    fx["se09"] = sel
    clk = np.zeros(int(0.32 * RATE))
    for at, f in ((0.0, 4000), (0.12, 2500)):
        place(clk, (lowpass(noise(0.03, int(f)), f) * decay(int(0.03 * RATE), 120)), at)
    place(clk, 0.5 * sine_sweep(220, 330, 0.2) * decay(int(0.2 * RATE), 14), 0.1)
    fx["se10"] = clk
    shot = noise(0.7, 30) * decay(int(0.7 * RATE), 28)
    shot += 0.8 * sine_sweep(160, 40, 0.7) * decay(int(0.7 * RATE), 9)
    echo = np.zeros_like(shot)
    d = int(0.12 * RATE)
    echo[d:] = 0.35 * lowpass(shot[:-d], 1200)
    fx["se11"] = shot + echo
    cat = np.zeros(int(0.42 * RATE))
    for i, nt in enumerate(("C6", "E6", "G6", "C7")):
        place(cat, pluck(note_freq(nt), 0.3, "bell", 10), i * 0.05)
    fx["se12"] = cat
    fx["se14"] = jingle(["G5", "C6", "E6", "G6"], 0.12, 0.5, chord=["C5", "E5", "G5"])
    fx["se15"] = jingle(["G6", "E6", "C6", "D6", "G5", "C6"], 0.14, 0.9, chord=["C4", "G4", "E5"])
    fx["se16"] = jingle(["C6", "E6", "G6", "C7", "G6", "C7"], 0.09, 1.0, "square", 6,
                        chord=["C5", "E5", "G5", "C6"])
    fx["se17"] = tone(2200, 0.03, "square", 0.5) * decay(int(0.03 * RATE), 160)
    fx["se50"] = sine_sweep(900, 1300, 0.06) * decay(int(0.06 * RATE), 45)
    return {k: finish(v, 0.85 if k != "se17" else 0.5, 0.004, 0.01 if len(v) < RATE * 0.1 else 0.03)
            for k, v in fx.items()}


def sniper_hum():
    """1 s of hum whose partials are whole hertz, so the loop's end meets its start."""
    t = t_axis(1.0)
    x = (0.6 * np.sin(2 * np.pi * 110 * t) + 0.25 * np.sin(2 * np.pi * 220 * t)
         + 0.12 * np.sin(2 * np.pi * 333 * t))
    x *= 0.8 + 0.2 * np.sin(2 * np.pi * 4 * t)
    return x / np.max(np.abs(x)) * 0.5


def music():
    """24 s at 120 beats a minute: C Am F G, three times. Rendered on a ring buffer so that
    notes ringing past the end continue at the start: the loop is seamless."""
    beat = 0.5
    bars = 12
    total = int(RATE * beat * 4 * bars)
    buf = np.zeros(total)

    def put(sig, at, gain):
        i = int(at * RATE) % total
        n = len(sig)
        idx = (np.arange(n) + i) % total
        np.add.at(buf, idx, sig * gain)

    chords = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]),
              ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
    melody = [
        ["E5", "G5", "A5", "G5", "E5", "D5", "C5", "D5"],
        ["E5", None, "C5", "E5", "A5", "G5", "E5", None],
        ["F5", "A5", "C6", "A5", "G5", "F5", "E5", "F5"],
        ["G5", None, "B5", "D6", "B5", "A5", "G5", None],
    ]
    melody2 = [
        ["C6", "B5", "G5", "E5", "G5", "A5", "G5", "E5"],
        ["C5", "E5", "A5", "C6", "B5", "A5", "E5", None],
        ["A5", "C6", "F5", "A5", "G5", "A5", "C6", "A5"],
        ["B5", "D6", "G5", "B5", "D6", "B5", "G5", "D5"],
    ]
    for bar in range(bars):
        root, ch = chords[bar % 4]
        t0 = bar * 4 * beat
        for b in range(4):
            put(pluck(note_freq(root), beat * 0.9, "triangle", 3.0), t0 + b * beat, 0.45)
            for k, nt in enumerate(ch):
                put(pluck(note_freq(nt), beat * 0.45, "square", 9.0, 0.25),
                    t0 + b * beat + beat * 0.5, 0.09)
            # Kick on 1 and 3, hat on the off-beats.
            if b % 2 == 0:
                put(sine_sweep(120, 45, 0.15) * decay(int(0.15 * RATE), 22), t0 + b * beat, 0.55)
            else:
                put(noise(0.04, bar * 4 + b) * decay(int(0.04 * RATE), 80), t0 + b * beat, 0.12)
            put(noise(0.03, 100 + bar * 4 + b) * decay(int(0.03 * RATE), 120),
                t0 + b * beat + beat * 0.5, 0.08)
        line = (melody if (bar // 4) % 3 != 1 else melody2)[bar % 4]
        for k, nt in enumerate(line):
            if nt:
                put(pluck(note_freq(nt), beat * 0.6, "square", 5.0, 0.125), t0 + k * beat / 2, 0.2)
                put(pluck(note_freq(nt) * 2, beat * 0.3, "sine", 8.0), t0 + k * beat / 2, 0.05)
    buf -= np.mean(buf)
    return buf / np.max(np.abs(buf)) * 0.8


def encode(samples, path, serial, quality=3):
    pcm = (np.clip(samples, -1, 1) * 32767).astype("<i2")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        with replaced_path(path) as out:
            subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", out,
                            wav], check=True)


# name: (min s, max s, loop, use)
WANTED = {
    "se00": (0.03, 0.2, False, "tap on a button"),
    "se01": (0.15, 0.5, False, "a scallop is thrown"),
    "se02": (0.2, 0.7, False, "splash: an otter appears"),
    "se03": (0.2, 0.7, False, "splash: an otter appears"),
    "se04": (0.2, 0.7, False, "splash: an otter appears"),
    "se05": (0.2, 0.7, False, "splash: an otter appears"),
    "se06": (0.3, 0.8, False, "machine-gun throw: five in a row"),
    "se07": (0.3, 0.9, False, "laser throw"),
    "se08": (0.4, 1.2, False, "bomb explodes"),
    "se09": (0.05, 0.3, False, "item chosen; allowance raised; support item picked"),
    "se10": (0.1, 0.5, False, "sniper item chosen or left"),
    "se11": (0.2, 0.8, False, "sniper shot"),
    "se12": (0.15, 0.6, False, "an otter catches a scallop"),
    "se13": (0.5, 3.0, True, "sniper scope hum, looping effect"),
    "se14": (0.5, 1.6, False, "ready jingle; support panel; rank shown"),
    "se15": (0.8, 2.5, False, "finish jingle"),
    "se16": (0.8, 2.5, False, "level-up fanfare"),
    "se17": (0.02, 0.05, False, "count-up tick; pulling sound (at most every 0.05 s)"),
    "se50": (0.03, 0.2, False, "avatar picked in the picker"),
    "bgm1": (20.0, 40.0, True, "background music during play, looping"),
}


def build(cat, out):
    fx = effects()
    fx["se13"] = sniper_hum()
    fx["bgm1"] = music()
    for serial, name in enumerate(sorted(WANTED)):
        lo, hi, loop, use = WANTED[name]
        seconds = len(fx[name]) / RATE
        assert lo <= seconds <= hi, (name, seconds)
        encode(fx[name], os.path.join(out, name + ".ogg"), 1000 + serial, 2 if name == "bgm1" else 3)
        cat.sound(name, lo, hi, loop, use)
