"""Generates arrangements (drums, bass, chords, melody) in many styles with their metrical
hierarchy, as MIDI files with a stated tempo, plus a manifest of the truth.

The stated tempo is always in quarter notes per minute, as MIDI files and DAW projects state it.
Backbeat grooves put the snare on beats 2 and 4 of a 4/4 bar at that tempo (drum and bass at
174 has its snare every 2 quarters at 174; a half-time hip-hop or trap groove at 75 has its
snare on 2 and 4 at 75 under sixteenth or thirty-second hi-hats). A 6/8 piece states its
quarter-note tempo too: a bar of six eighths is three quarters, so a 6/8 at 80 dotted quarters
per minute is stated as 120 (the project tempo a musician types in); the level a listener taps
(the dotted quarter) is 2/3 of it.

Usage: arrange.py OUTDIR  (writes OUTDIR/*.mid and prints one JSON line per piece)"""

import json
import math
import os
import random
import sys

import smf

PPQ = smf.PPQ
SEED = 20261215

# General MIDI drum keys.
KICK, RIM, SNARE, CLAP, HAT, PEDAL, OPEN, RIDE, CRASH = 36, 37, 38, 39, 42, 44, 46, 51, 49
TOM_LO, TOM_MID, TOM_HI, TAMB, COWBELL, SHAKER, CONGA_HI, CONGA_LO, BELL = 45, 47, 50, 54, 56, 70, 62, 64, 53

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]


class Style:
    """A groove: meter, steps per beat, tempo range and functions that fill a bar."""

    def __init__(self, name, beats, steps, tempo, swing=0.0, drums=True, weight=1, band=True, kit=0):
        self.name, self.beats, self.steps, self.tempo = name, beats, steps, tempo
        self.swing, self.drums, self.weight, self.band = swing, drums, weight, band
        self.kit = kit  # drum kit: 0 standard, 24 electronic, 25 TR-808 (bank 128)


def hits(spec, note, vel):
    """'x.x.' style strings: x = accent, o = normal, g = ghost."""
    out = []
    for i, ch in enumerate(spec.replace(" ", "")):
        if ch == "x":
            out.append((i, note, vel))
        elif ch == "o":
            out.append((i, note, vel * 0.75))
        elif ch == "g":
            out.append((i, note, vel * 0.4))
    return out


def pick(rng, *options):
    return options[rng.randrange(len(options))]


# Each drum function returns [(step, key, velocity)] for one bar; v is a 0..1 variation draw.
def d_rock(rng, bar, v):
    k = pick(rng, "x.......x.......", "x.......x.x.....", "x......ox.......", "x.....x.x.......")
    h = pick(rng, "x.o.x.o.x.o.x.o.", "x.x.x.x.x.x.x.x.", "xoxoxoxoxoxoxoxo")
    return hits(k, KICK, 110) + hits("....x.......x...", SNARE, 112) + hits(h, pick(rng, HAT, RIDE, HAT), 80)


def d_punk(rng, bar, v):
    k = pick(rng, "x.......x.......", "x.x.....x.x.....", "x...x...x...x...")
    return (hits(k, KICK, 115) + hits("....x.......x...", SNARE, 118)
            + hits(pick(rng, "x.x.x.x.x.x.x.x.", "x...x...x...x..."), pick(rng, HAT, RIDE, CRASH), 85))


def d_house(rng, bar, v):
    d = hits("x...x...x...x...", KICK, 115) + hits("....x.......x...", pick(rng, CLAP, SNARE), 95)
    d += hits("..x...x...x...x.", OPEN, 75)
    if v > 0.4:
        d += hits("xoxoxoxoxoxoxoxo", HAT, 55)
    if v > 0.7:
        d += hits("..o..o....o..o..", SHAKER, 50)
    return d


def d_techno(rng, bar, v):
    d = hits("x...x...x...x...", KICK, 120) + hits("..x...x...x...x.", pick(rng, HAT, OPEN), 70)
    if v > 0.3:
        d += hits("oooooooooooooooo", pick(rng, RIDE, HAT, SHAKER), 45)
    if v > 0.6:
        d += hits("....x.......x...", CLAP, 80)
    if v > 0.8:
        d += hits("...o..o....o..o.", RIM, 60)
    return d


def d_hiphop(rng, bar, v):
    k = pick(rng, "x.....x...x.....", "x......x..x.....", "x.x.......x..x..", "x......xx.....x.")
    return (hits(k, KICK, 112) + hits("....x.......x...", pick(rng, SNARE, CLAP), 110)
            + hits(pick(rng, "x.o.x.o.x.o.x.o.", "xoxoxoxoxoxoxoxo"), HAT, 70))


def d_trap(rng, bar, v):
    k = pick(rng, "x......x..x.....", "x.....x....x..x.", "x..x......x.....")
    h = list("xoxoxoxoxoxoxoxo")
    d = hits(k, KICK, 110) + hits("....x.......x...", pick(rng, CLAP, SNARE), 112)
    d += [(i, HAT, 70 if c == "x" else 52) for i, c in enumerate(h)]
    # thirty-second and triplet rolls on the hats
    for _ in range(rng.randrange(1, 4)):
        s = rng.randrange(16)
        n = pick(rng, 2, 3, 4)
        d += [(s + j / n, HAT, 50 + 6 * j) for j in range(1, n)]
    return d


def d_dnb(rng, bar, v):
    if v < 0.5:  # two-step
        k = pick(rng, "x.........x.....", "x.........x..x..", "x.x.......x.....")
        d = hits(k, KICK, 115) + hits("....x.......x...", SNARE, 118)
        d += hits(pick(rng, "x.x.x.x.x.x.x.x.", "xoxoxoxoxoxoxoxo"), pick(rng, HAT, RIDE), 70)
    else:  # jungle break with ghost notes
        k = pick(rng, "x.x.......xx....", "x.........x.....")
        s = pick(rng, "....x..g.g..x..g", "....x.g..g.gx...", "....x..g.gg.x..g")
        d = hits(k, KICK, 112) + hits(s, SNARE, 115) + hits("x.x.x.x.x.x.x.x.", pick(rng, RIDE, HAT), 65)
    return d


def d_onedrop(rng, bar, v):
    # triplet grid: 12 steps per bar, the drop on beat 3
    d = hits("......x.....", KICK, 110) + hits("......x.....", RIM, 100)
    d += hits(pick(rng, "x.ox.ox.ox.o", "x..x..x..x..", "x.xx.xx.xx.x"), HAT, 62)
    return d


def d_reggaeton(rng, bar, v):
    d = hits("x...x...x...x...", KICK, 115) + hits("...x..x....x..x.", SNARE, 100)
    if v > 0.3:
        d += hits("x.x.x.x.x.x.x.x.", HAT, 55)
    if v > 0.7:
        d += hits("...o..o....o..o.", TAMB, 50)
    return d


def d_funk(rng, bar, v):
    k = pick(rng, "x..x..x...x..x..", "x.x....x..x..x..", "x......x.xx....x")
    s = pick(rng, "....x..g.g..x..g", "....x.g..g..x.g.", "..g.x..g..g.x...")
    return hits(k, KICK, 110) + hits(s, SNARE, 112) + hits("xoxoxoxoxoxoxoxo", HAT, 68)


def d_slowfunk(rng, bar, v):
    d = d_funk(rng, bar, v)
    return d + hits("..o...o...o...o.", pick(rng, OPEN, TAMB), 45)


def d_shuffle(rng, bar, v):
    # triplet grid, 12 steps: ride on 1, 2-let, 2, ... hats foot on 2 and 4
    d = hits(pick(rng, "x.ox.ox.ox.o", "x..x.ox..x.o"), pick(rng, RIDE, HAT), 72)
    d += hits("...x.....x..", pick(rng, PEDAL, SNARE), 85)
    d += hits(pick(rng, "x.....x.....", "x.....x....o", "x........x.."), KICK, 95)
    return d


def d_swing(rng, bar, v):
    d = hits("x..x.ox..x.o", RIDE, 70) + hits("...x.....x..", PEDAL, 70)
    if v > 0.6:
        d += hits(pick(rng, "........g..g", ".....g....g."), SNARE, 70)
    return d + hits("x.....x.....", KICK, 45)


def d_waltz(rng, bar, v):
    return hits("x...........", KICK, 100) + hits("....o...o...", pick(rng, SNARE, HAT, RIM), 70)


def d_sixeight(rng, bar, v):
    # 12 sixteenth steps = six eighths; accents on 1 and 4
    d = hits("x.....x.....", KICK, 105) if v < 0.6 else hits("x.........x.", KICK, 105)
    d += hits("......x.....", pick(rng, SNARE, RIM), 105)
    d += hits("x.o.o.x.o.o.", pick(rng, HAT, RIDE), 70)
    return d


def d_ballad(rng, bar, v):
    d = hits(pick(rng, "x.......x.......", "x.........x....."), KICK, 90)
    d += hits("....x.......x...", pick(rng, SNARE, RIM), 85)
    if v > 0.4:
        d += hits("x.o.x.o.x.o.x.o.", pick(rng, HAT, RIDE), 50)
    return d


# Drum machines and click tracks alone, with nothing else playing.
def d_clicks(rng, bar, v):
    return hits("x...", 34, 110) + hits("....o...o...o...", 33, 110)


def d_kickhat(rng, bar, v):
    return hits("x...x...x...x...", KICK, 115) + hits("..x...x...x...x.", pick(rng, HAT, OPEN), 70)


def d_kicksnare(rng, bar, v):
    return hits("x.......x.......", KICK, 115) + hits("....x.......x...", pick(rng, SNARE, CLAP), 110)


def fill(rng, steps_per_bar, steps):
    """The second half of a bar as a snare/tom run."""
    out = []
    start = steps_per_bar // 2
    toms = [SNARE, SNARE, TOM_HI, TOM_MID, TOM_LO]
    for i in range(start, steps_per_bar, 1 if rng.random() < 0.6 else 2):
        k = toms[min(len(toms) - 1, (i - start) * len(toms) // (steps_per_bar - start))]
        out.append((i, k, 80 + 30 * (i - start) / (steps_per_bar - start)))
    return out


STYLES = [
    Style("rock", 4, 4, (92, 158), drums=d_rock, weight=2),
    Style("punk", 4, 4, (160, 210), drums=d_punk, weight=2),
    Style("house", 4, 4, (118, 130), drums=d_house, weight=2),
    Style("techno", 4, 4, (124, 150), drums=d_techno, weight=2),
    Style("hiphop", 4, 4, (72, 98), swing=0.12, drums=d_hiphop, weight=2),
    Style("trap", 4, 4, (60, 85), drums=d_trap, weight=2),
    Style("dnb", 4, 4, (160, 180), drums=d_dnb, weight=2),
    Style("reggae", 4, 3, (62, 90), drums=d_onedrop),
    Style("reggaeton", 4, 4, (86, 104), drums=d_reggaeton),
    Style("funk", 4, 4, (92, 120), drums=d_funk),
    Style("slowfunk", 4, 4, (70, 90), drums=d_slowfunk),
    Style("shuffle", 4, 3, (84, 135), drums=d_shuffle),
    Style("swing", 4, 3, (120, 210), drums=d_swing),
    Style("waltz", 3, 4, (84, 200), drums=d_waltz),
    Style("sixeight", 3, 4, (60, 150), drums=d_sixeight),
    Style("ballad", 4, 4, (50, 78), drums=d_ballad),
    Style("nodrums", 4, 4, (56, 160), drums=None, weight=2),
    Style("nodrums34", 3, 4, (70, 180), drums=None),
]
# Drums alone, drawn after everything else so that the pieces above keep their seeds.
# (ELECTRO below comes later still.)
ALONE = [
    Style("clicks", 4, 4, (60, 180), drums=d_clicks, band=False),
    Style("kickhat", 4, 4, (75, 160), drums=d_kickhat, band=False),
    Style("kicksnare", 4, 4, (70, 190), drums=d_kicksnare, band=False),
]


def electro(style, kit, band):
    """The same groove on a drum machine's kit, with or without the band."""
    return Style(f"{style.name}-{'808' if kit == 25 else 'electro'}", style.beats, style.steps, style.tempo,
                 swing=style.swing, drums=style.drums, band=band, kit=kit)


def chord_tones(root, scale, degree):
    return [root + scale[(degree + i) % 7] + 12 * ((degree + i) // 7) for i in (0, 2, 4)]


class Piece:
    def __init__(self, rng, style, bpm, bars, loop):
        self.rng, self.style, self.bpm, self.bars, self.loop = rng, style, bpm, bars, loop
        self.beats = style.beats
        self.steps = style.steps  # per beat (quarter)
        self.step_ticks = PPQ / self.steps
        self.bar_ticks = PPQ * self.beats
        self.ms_ticks = PPQ * bpm / 60000.0
        self.humanise = 0 if loop else rng.uniform(3, 14)  # ms
        self.notes = {}

    def at(self, bar, step):
        """Tick of a step, swung: every odd eighth (straight grids) lands late."""
        t = bar * self.bar_ticks + step * self.step_ticks
        if self.style.swing and self.steps == 4:
            within = step % 2
            if within >= 1:
                t += self.style.swing * self.step_ticks * 2 * (within if within <= 1 else 1)
        if self.humanise:
            t += self.rng.gauss(0, self.humanise) * self.ms_ticks
        return t

    def add(self, ch, tick, dur, key, vel):
        vel = vel * (1 + (self.rng.gauss(0, 0.08) if not self.loop else 0))
        self.notes.setdefault(ch, []).append((tick, dur, key, max(1, min(127, vel))))


def sections(rng, bars, style):
    """Names per bar: intro, main, break, outro."""
    if bars <= 16:
        return ["main"] * bars
    plan = []
    intro = pick(rng, 0, 2, 4, 8)
    plan += ["intro"] * intro
    while len(plan) < bars:
        plan += ["main"] * min(bars - len(plan), pick(rng, 8, 16))
        if len(plan) < bars - 8 and rng.random() < 0.45:
            plan += ["break"] * pick(rng, 4, 8)
    plan = plan[:bars]
    if rng.random() < 0.5:
        plan[-2:] = ["outro", "outro"]
    return plan


def make_piece(rng, style, idx, loop):
    bpm = rng.uniform(*style.tempo)
    if rng.random() < 0.45:
        bpm = round(bpm)
    elif rng.random() < 0.5:
        bpm = round(bpm * 2) / 2
    else:
        bpm = round(bpm, 2)
    tempo_us = int(round(60e6 / bpm))
    bpm = 60e6 / tempo_us
    bar_sec = style.beats * 60 / bpm
    if loop:
        bars = pick(rng, 2, 4, 8, 16)
        while bars * bar_sec > 60 and bars > 2:
            bars //= 2
        while bars * bar_sec < 6:
            bars *= 2
    else:
        bars = max(8, int(rng.uniform(55, 130) / bar_sec))
    p = Piece(rng, style, bpm, bars, loop)
    plan = sections(rng, bars, style) if not loop else ["main"] * bars
    spb = style.beats * style.steps  # steps per bar

    scale = MINOR if rng.random() < 0.5 else MAJOR
    root = 48 + rng.randrange(12)
    prog = pick(rng, [0, 5, 3, 4], [0, 3, 4, 4], [0, 4, 5, 3], [5, 3, 0, 4], [0, 0, 3, 4], [1, 4, 0, 0])
    chord_len = pick(rng, 1, 2) if bars >= 8 else 1

    # instruments and mix
    bass_prog = pick(rng, 33, 34, 35, 38, 39, 32)
    comp_prog = pick(rng, 0, 4, 5, 16, 25, 27, 29, 48, 88, 89, 61)
    lead_prog = pick(rng, 0, 11, 24, 56, 65, 73, 80, 81, 40)
    drums_vol = int(rng.uniform(70, 120))
    mix = {"drums": drums_vol, "bass": int(rng.uniform(60, 115)), "comp": int(rng.uniform(45, 105)),
           "lead": int(rng.uniform(40, 100))}
    has_lead = rng.random() < 0.7

    # comp rhythm: where chords sound within a bar, by style family
    if style.steps == 3:
        comp_steps = pick(rng, [3, 9], [0, 6], [2, 5, 8, 11], [0, 3, 6, 9])  # skank / shuffle comp
    elif style.beats == 3:
        comp_steps = pick(rng, [4, 8], [0, 4, 8], [0, 2, 4, 6, 8, 10])
    elif style.name in ("reggaeton", "house", "techno"):
        comp_steps = pick(rng, [2, 6, 10, 14], [0, 3, 6, 10, 12], [0, 8])
    else:
        comp_steps = pick(rng, [0, 8], [0, 4, 8, 12], [0, 3, 6, 8, 11, 14], [0, 6, 10], [0])
    bass_steps = {
        "house": [2, 6, 10, 14], "techno": [2, 6, 10, 14], "dnb": [0, 10], "trap": [0, 7, 10],
        "reggae": [0, 4, 6, 8], "reggaeton": [0, 3, 8, 11], "funk": [0, 3, 6, 10, 12, 14],
        "slowfunk": [0, 3, 7, 10, 14], "waltz": [0], "sixeight": [0, 6], "swing": [0, 3, 6, 9],
        "shuffle": [0, 3, 6, 9], "ballad": [0, 8], "nodrums34": [0], "hiphop": [0, 6, 10],
    }.get(style.name, [0, 6, 8])
    arpeggio = style.drums is None and rng.random() < 0.6

    for bar in range(bars):
        sec = plan[bar]
        degree = prog[(bar // chord_len) % len(prog)]
        tones = chord_tones(root, scale, degree)
        v = rng.random()
        phrase_end = (bar % 8 == 7) or (bar + 1 < bars and plan[bar + 1] != sec)
        # drums
        if style.drums and sec in ("main", "outro") or (style.drums and sec == "intro" and rng.random() < 0.5):
            pattern = style.drums(rng, bar, v)
            if sec == "intro":
                pattern = [h for h in pattern if h[1] in (HAT, RIDE, OPEN, SHAKER, KICK)]
            if phrase_end and not loop and rng.random() < 0.7:
                pattern = [h for h in pattern if h[0] < spb // 2] + fill(rng, spb, style.steps)
            if (bar == 0 or plan[bar - 1] != sec) and sec == "main" and rng.random() < 0.6:
                pattern.append((0, CRASH, 100))
            for step, key, vel in pattern:
                p.add(9, p.at(bar, step), 60, key, vel * drums_vol / 110)
        if not style.band:
            continue
        # bass
        if sec != "intro" or rng.random() < 0.3:
            for s in bass_steps:
                if s >= spb:
                    continue
                key = tones[0] - 12 if rng.random() < 0.85 else tones[2] - 12
                dur = p.step_ticks * (2 if style.name not in ("trap", "dnb") else 6)
                p.add(1, p.at(bar, s), dur, key, 95)
        # chords
        if arpeggio:
            for s in range(0, spb, 2 if style.steps == 4 else 1):
                key = tones[(s // 2) % 3] + 12 * ((s // 6) % 2)
                p.add(2, p.at(bar, s), p.step_ticks * 2, key, 70 + 20 * (s == 0))
        else:
            long = comp_prog in (48, 88, 89) or sec == "break"
            steps = [0] if long else comp_steps
            for s in steps:
                dur = p.bar_ticks if long else p.step_ticks * 2
                for key in tones:
                    p.add(2, p.at(bar, s), dur, key + 12, 72)
        # melody: phrases on a few steps
        if has_lead and sec == "main" and (bar // 4) % 2 == 1:
            s = 0
            while s < spb:
                if rng.random() < 0.55:
                    deg = degree + rng.choice([0, 2, 4, 1, 3, 5, 7])
                    key = root + 24 + scale[deg % 7] + 12 * (deg // 7)
                    ln = pick(rng, 1, 2, 2, 4) if style.steps == 4 else pick(rng, 1, 2, 3)
                    p.add(3, p.at(bar, s), p.step_ticks * ln * 0.9, key, 80)
                    s += ln
                else:
                    s += pick(rng, 1, 2)

    channels = [
        {"channel": 9, "program": style.kit, "volume": mix["drums"], "pan": 64, "notes": p.notes.get(9, [])},
        {"channel": 1, "program": bass_prog, "volume": mix["bass"], "pan": 64, "notes": p.notes.get(1, [])},
        {"channel": 2, "program": comp_prog, "volume": mix["comp"], "pan": 40, "notes": p.notes.get(2, [])},
        {"channel": 3, "program": lead_prog, "volume": mix["lead"], "pan": 90, "notes": p.notes.get(3, [])},
    ]
    channels = [c for c in channels if c["notes"]]
    meter = (6, 8) if style.name == "sixeight" else (style.beats, 4)
    return tempo_us, meter, channels, bars


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEED)
    pool = [s for s in STYLES for _ in range(s.weight)]
    pieces = []
    # full pieces: every style in turn, then weighted draws
    order = list(STYLES) * 4 + [rng.choice(pool) for _ in range(60)]
    loops = [s for s in STYLES if s.drums] * 2
    alone = ALONE * 4
    by_name = {s.name: s for s in STYLES + ALONE}
    machines = [electro(by_name[name], kit, band)
                for name in ("punk", "dnb", "trap", "hiphop", "house", "sixeight", "funk", "rock", "kickhat",
                             "kicksnare", "techno", "reggaeton")
                for kit, band in ((25, False), (24, True))]
    first_machine = len(order) + len(loops) + len(alone)
    for n, style in enumerate(order + loops + alone + machines):
        loop = len(order) <= n < len(order) + len(loops) or (len(order) + len(loops) <= n < first_machine and n % 2 == 0)
        prng = random.Random(SEED * 1000 + n)
        tempo_us, meter, channels, bars = make_piece(prng, style, n, loop)
        name = f"gen{n:03d}-{style.name}{'-loop' if loop else ''}"
        smf.write(os.path.join(out, name + ".mid"), tempo_us, meter, channels)
        bpm = 60e6 / tempo_us
        beats = bars * (style.beats if style.name != "sixeight" else 3)
        pieces.append({
            "name": name, "bpm": bpm, "style": style.name, "source": "generated",
            "loop": loop, "beats": beats if loop else None,
            "seconds": beats * 60 / bpm, "meter": f"{meter[0]}/{meter[1]}",
            # the third soundfont decodes slowly: fewer pieces use it
            "soundfont": (0, 0, 1, 1, 2)[prng.randrange(5)] if not style.kit else 0, "mix": pick(prng, "plain", "plain", "thin", "dull", "wet"),
        })
    for p in pieces:
        print(json.dumps(p))


if __name__ == "__main__":
    main()
