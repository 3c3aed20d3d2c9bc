"""A piece of one groove family as timed note events, played the way people play: humanised
timing and velocity, swing, ghost notes, fills, intros and outros without drums, breakdowns
and drops, a pulse that breathes a little around the stated tempo without leaving it, and in some
pieces a band whose tempo sways slowly around it.

Events are (seconds, role, key, velocity 0..1, seconds held). Drum roles name the sound
(kick, snare, clap, ...); the band's roles are bass, sub (an 808-style sub bass), comp, pad,
arp and lead."""

import math

DRUM_ROLES = ("kick", "snare", "clap", "rim", "hat", "pedal", "open", "ride", "crash", "tom",
              "shaker", "tamb", "cowbell", "bell", "clave")
MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PROGRESSIONS = [[0, 5, 3, 4], [0, 3, 4, 4], [0, 4, 5, 3], [5, 3, 0, 4], [0, 0, 3, 4], [1, 4, 0, 0], [0, 6, 5, 4]]


def stated_tempo(rng, lo, hi):
    """A tempo as people set them: whole most often, then halves, then any two decimals."""
    bpm = rng.uniform(lo, hi)
    r = rng.random()
    if r < 0.5:
        return float(round(bpm))
    if r < 0.65:
        return round(bpm * 2) / 2
    return round(bpm, 2)


def sections(rng, bars, fam, loop):
    """One name per bar: intro and outro (no drums), main, breakdown (drums out), build, drop."""
    if loop or bars < 12:
        return ["main"] * bars
    plan = []
    plan += ["intro"] * rng.choice([0, 0, 2, 4, 4, 8])
    while len(plan) < bars:
        plan += ["main"] * min(bars - len(plan), rng.choice([8, 8, 16]))
        if len(plan) < bars - 8 and rng.random() < 0.4:
            plan += ["break"] * rng.choice([4, 8])
            if fam.build and rng.random() < 0.7:
                plan += ["build"] * rng.choice([1, 2])
            plan += ["drop"] * 2
    plan = plan[:bars]
    if rng.random() < 0.5:
        n = rng.choice([2, 4])
        plan[-n:] = ["outro"] * n
    return plan


def sway_offset(t, length, depth, period):
    """How late a band whose tempo sways by up to `depth` (a fraction) over about `period`
    seconds plays the grid's time `t` in a piece of `length` seconds. It is never early, is
    back on the grid at the end and has no linear trend, so the stated tempo is still both the
    beats over the length and the best straight fit through the beats."""
    k = max(1, round(length / period))
    w = 2 * math.pi * k / length
    return depth / w * (1 - math.cos(w * t))


class Timing:
    """Where a step sounds: the grid, swung, swayed, then pushed by a slow drift and by the hand."""

    def __init__(self, rng, fam, bpm, loop, sway=None, length=0.0):
        self.sway, self.length = sway, length
        self.quarter = 60.0 / bpm
        self.step = self.quarter / fam.steps
        self.steps = fam.steps
        lo, hi = fam.swing
        self.swing = rng.uniform(lo, hi) if hi > 0 and rng.random() < 0.8 else 0.0
        # Sometimes the whole piece swings although the family is written straight.
        if self.swing == 0 and fam.steps == 4 and rng.random() < 0.15:
            self.swing = rng.uniform(0.1, 1.0)
        strength = rng.choice([0, 1, 2, 3]) if not loop else rng.choice([0, 0, 1])
        self.jitter = [0.0, 0.003, 0.008, 0.016][strength]
        self.drift = [0.0, 0.004, 0.010, 0.020][strength]
        self.drift_periods = [rng.uniform(3, 17) for _ in range(3)]
        self.drift_phases = [rng.uniform(0, 2 * math.pi) for _ in range(3)]
        self.late = {r: rng.gauss(0, [0.0, 0.004, 0.008, 0.012][strength]) for r in DRUM_ROLES + ("bass", "sub", "comp", "pad", "arp", "lead")}
        self.rng = rng

    def at(self, bar_start, step, role):
        pos = step
        if self.swing and self.steps == 4 and step % 2 == 1:
            pos += self.swing / 3  # full swing puts the off sixteenth on the triplet
        t = bar_start + pos * self.step
        if self.sway:
            t += sway_offset(t, self.length, *self.sway)
        if self.drift:
            t += self.drift * sum(math.sin(2 * math.pi * t / p + ph) for p, ph in zip(self.drift_periods, self.drift_phases)) / 3
        if self.jitter:
            t += self.rng.gauss(0, self.jitter) + self.late[role]
        return max(0.0, t)


def lane_hits(pattern, length, bar):
    """The hits of one bar of a pattern; a two-bar pattern gives its half for the bar's parity."""
    if len(pattern) >= 2 * length:
        pattern = pattern[(bar % 2) * length:]
    out = []
    for i, ch in enumerate(pattern[:length]):
        if ch == "x":
            out.append((i, 1.0))
        elif ch == "o":
            out.append((i, 0.72))
        elif ch == "g":
            out.append((i, 0.32))
    return out


def answer_bars(rng, fam, drums, bass_pat, comp_pat):
    """Two-bar phrasing: in some pieces a lane or two plays another of its family's patterns
    every second bar, as a riff or a kick figure answers itself. Returns the lanes' patterns."""
    lanes = {role: (pat, fam.drums[role]) for role, pat in drums.items() if role in ("kick", "snare", "clap", "rim", "tom")}
    lanes["bass"], lanes["comp"] = (bass_pat, fam.bass), (comp_pat, fam.comp)
    choices = [role for role, (pat, pats) in lanes.items()
               if len(pat) == fam.bar_steps and any(p != pat and len(p) == fam.bar_steps for p in pats)]
    if not choices or rng.random() >= 0.4:
        return drums, bass_pat, comp_pat
    drums = dict(drums)
    for role in rng.sample(choices, min(len(choices), rng.choice([1, 1, 2]))):
        pat, pats = lanes[role]
        answer = rng.choice([p for p in pats if p != pat and len(p) == fam.bar_steps])
        if role == "bass":
            bass_pat = pat + answer
        elif role == "comp":
            comp_pat = pat + answer
        else:
            drums[role] = pat + answer
    return drums, bass_pat, comp_pat


def compose(rng, fam, bpm, seconds, loop, phrase_rng, sway=None):
    """Events and bar count of one piece of about `seconds` (exactly whole bars for a loop).
    `phrase_rng` draws the two-bar phrasing apart from `rng`, so that pieces without it
    stay as they were; `sway` is (depth, period) of a band's tempo sway, or None."""
    bar_sec = fam.beats * 60.0 / bpm
    bars = max(2, int(round(seconds / bar_sec)))
    if loop:
        bars = 1 << max(1, min(5, int(round(math.log2(max(2, seconds / bar_sec))))))
    plan = sections(rng, bars, fam, loop)
    timing = Timing(rng, fam, bpm, loop, sway, bars * bar_sec)
    n = fam.bar_steps
    events = []

    drums = {role: rng.choice(pats) for role, pats in fam.drums.items()}
    vel_jitter = rng.choice([0.0, 0.05, 0.12, 0.22]) if not loop else rng.choice([0.0, 0.04])
    ghosts = rng.choice([0.0, 0.0, 0.06, 0.15]) if "snare" in drums else 0.0
    accent_gain = {r: rng.uniform(0.6, 1.0) for r in DRUM_ROLES}
    fill_rate = rng.choice([0.0, 0.4, 0.8]) if not loop else 0.0
    variation = rng.random() < 0.5  # main sections swap a lane's pattern now and then
    bass_pat = rng.choice(fam.bass) if fam.bass else ""
    comp_pat = rng.choice(fam.comp) if fam.comp else ""
    scale = MINOR if rng.random() < 0.5 else MAJOR
    root = 40 + rng.randrange(12)
    prog = rng.choice(PROGRESSIONS)
    # The harmonic rhythm: a chord a bar most often, one every two bars or, in an even meter,
    # two a bar in some pieces.
    chord_steps = int(n * rng.choice(([0.5] if fam.beats % 2 == 0 else []) + [1, 1, 2])) if fam.beats >= 3 else 2 * n
    has_lead = rng.random() < fam.lead
    drums, bass_pat, comp_pat = answer_bars(phrase_rng, fam, drums, bass_pat, comp_pat)

    def chord_at(step):
        """The chord's scale degree and its three tones at `step` steps into the piece."""
        degree = prog[(step // chord_steps) % len(prog)]
        return degree, [root + 12 + scale[(degree + i) % 7] + 12 * ((degree + i) // 7) for i in (0, 2, 4)]

    def add(t, role, key, vel, dur):
        v = vel * (1 + rng.gauss(0, vel_jitter)) if vel_jitter else vel
        events.append((t, role, key, max(0.05, min(1.0, v)), dur))

    for bar in range(bars):
        sec = plan[bar]
        start = bar * bar_sec
        degree, _ = chord_at(bar * n)
        phrase_end = bar % 8 == 7 or (bar + 1 < bars and plan[bar + 1] != sec)
        drums_on = sec in ("main", "drop") or (sec == "intro" and rng.random() < 0.25) or sec == "build"
        if drums and drums_on:
            if variation and sec == "main" and bar % 4 == 0:
                role = rng.choice(list(fam.drums))
                drums[role] = rng.choice(fam.drums[role])
            pattern = []
            for role, pat in drums.items():
                if sec == "build" and role not in ("hat", "open", "shaker"):
                    continue
                if sec == "intro" and role in ("kick", "snare", "clap"):
                    continue
                pattern += [(s, role, v) for s, v in lane_hits(pat, n, bar)]
            if sec == "build":  # a snare roll doubling its rate towards the drop
                for s in range(0, n, 2 if bar % 2 == 0 else 1):
                    pattern.append((s, "snare", 0.4 + 0.5 * s / n))
            if ghosts:
                taken = {s for s, r, _ in pattern if r == "snare"}
                pattern += [(s, "snare", 0.25) for s in range(n) if s not in taken and rng.random() < ghosts]
            if phrase_end and sec == "main" and rng.random() < fill_rate:
                cut = n - rng.choice([n // 2, n // 4 or 1])
                pattern = [h for h in pattern if h[0] < cut or h[1] in ("hat", "ride", "shaker")]
                stride = rng.choice([1, 1, 2]) if fam.steps != 3 else 1
                for s in range(cut, n, stride):
                    pattern.append((s, rng.choice(["snare", "tom", "tom", "snare"]), 0.55 + 0.4 * (s - cut) / (n - cut)))
            if sec in ("main", "drop") and (bar == 0 or plan[bar - 1] != sec) and rng.random() < 0.6:
                pattern.append((0, "crash", 0.9))
            for s, role, v in pattern:
                add(timing.at(start, s, role), role, 0, v * accent_gain[role], 0.1)
        if not fam.band:
            continue
        # Bass: out in the intro and mostly out in the breakdown.
        if bass_pat and (sec in ("main", "drop", "build", "outro") or (sec == "break" and rng.random() < 0.3)):
            hits = lane_hits(bass_pat, n, bar)
            for i, (s, v) in enumerate(hits):
                nxt = hits[i + 1][0] if i + 1 < len(hits) else n
                dur = (nxt - s) * timing.step * rng.uniform(0.5, 0.95)
                tones = chord_at(bar * n + s)[1]
                key = tones[0] - 24 if v > 0.9 else tones[2] - 24
                add(timing.at(start, s, "bass"), "sub" if fam.sub else "bass", key, 0.8 * v + 0.2, dur)
        # Chords: held by pads and in breakdowns, struck otherwise.
        if comp_pat:
            if fam.pad or sec in ("break", "intro", "outro"):
                for s in range(n):
                    if (bar * n + s) % chord_steps == 0:
                        for key in chord_at(bar * n + s)[1]:
                            add(timing.at(start, s, "pad"), "pad", key, 0.6, chord_steps * timing.step * 0.98)
            if not (sec in ("break",) and fam.pad):
                role = "arp" if fam.arp else "comp"
                hits = lane_hits(comp_pat, n, bar)
                for j, (s, v) in enumerate(hits):
                    dur = timing.step * rng.uniform(0.8, 2.5 if role == "comp" else 4)
                    tones = chord_at(bar * n + s)[1]
                    keys = [tones[j % 3] + 12 * ((j // 3) % 2)] if fam.arp else tones
                    for key in keys:
                        add(timing.at(start, s, role), role, key + 12, 0.55 + 0.35 * v, dur)
        # Melody in some main bars.
        if has_lead and sec in ("main", "drop") and (bar // 4) % 2 == 1:
            s = 0
            while s < n:
                if rng.random() < 0.5:
                    deg = degree + rng.choice([0, 2, 4, 1, 3, 5, 7])
                    key = root + 36 + scale[deg % 7] + 12 * (deg // 7)
                    ln = rng.choice([1, 2, 2, 4]) * max(1, fam.steps // 2)
                    add(timing.at(start, s, "lead"), "lead", key, 0.7, ln * timing.step * 0.9)
                    s += ln
                else:
                    s += rng.choice([1, 2]) * max(1, fam.steps // 2)
    events.sort(key=lambda e: e[0])
    return events, bars, bars * bar_sec
