"""Our own drum machine and synthesisers, so that the corpus has sounds no General MIDI set
has: every piece draws its kick (pitch, sweep, decay, click), snare (noise and body), hats,
claps, percussion, 808 sub bass, plucks, pads, stabs, piano and strings from random
parameters. Each sound is rendered once per piece and then placed at every hit, as a
sample-based production does; pitched voices are rendered once per key and length."""

import numpy as np


def _noise(rng, n):
    return rng.standard_normal(n)


def _band(x, sr, lo, hi):
    """Band-pass by zeroing bins outside [lo, hi] Hz (sounds are short: one FFT each)."""
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1 / sr)
    spec[(f < lo) | (f > hi)] = 0
    return np.fft.irfft(spec, len(x))


def _env(n, sr, attack, decay):
    t = np.arange(n) / sr
    a = np.minimum(1.0, t / attack) if attack > 0 else 1.0
    return a * np.exp(-t / decay)


def _sweep_sine(sr, n, f0, f1, tau):
    t = np.arange(n) / sr
    f = f1 + (f0 - f1) * np.exp(-t / tau)
    return np.sin(2 * np.pi * np.cumsum(f) / sr)


def _metal(sr, n, base, rng):
    """Six detuned square waves at inharmonic ratios: the metallic core of a machine hat."""
    t = np.arange(n) / sr
    out = np.zeros(n)
    for r in (1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523):
        out += np.sign(np.sin(2 * np.pi * base * r * (1 + rng.uniform(-0.01, 0.01)) * t))
    return out / 6


class Kit:
    def __init__(self, rng, sr):
        self.rng, self.sr = rng, sr
        self.cache = {}
        u = rng.uniform
        self.p = {
            "kick_f0": u(90, 320), "kick_f1": u(38, 65), "kick_tau": u(0.01, 0.06),
            "kick_decay": u(0.05, 0.25) if rng.random() < 0.6 else u(0.3, 0.9),  # long tails too
            "kick_click": u(0, 0.6), "kick_drive": u(1, 4) if rng.random() < 0.5 else 1.0,
            "snare_body": u(150, 260), "snare_mix": u(0.2, 0.8), "snare_decay": u(0.06, 0.25),
            "snare_lo": u(800, 3000), "clap_spread": u(0.006, 0.014), "clap_decay": u(0.05, 0.25),
            "hat_base": u(250, 450), "hat_lo": u(5000, 9000), "hat_decay": u(0.015, 0.07),
            "open_decay": u(0.12, 0.45), "ride_decay": u(0.4, 1.2), "tom_f": u(80, 200),
            "bass_wave": rng.choice(["saw", "square", "sine"]), "bass_cut": u(2, 10), "bass_decay": u(0.15, 2.0),
            "sub_decay": u(0.4, 2.0), "sub_glide": u(0, 0.5), "sub_drive": u(1, 3),
            "comp_wave": rng.choice(["saw", "square", "piano", "organ"]), "comp_cut": u(3, 20), "comp_decay": u(0.08, 0.6),
            "pad_attack": u(0.05, 1.0), "pad_detune": u(0.002, 0.012),
            "lead_wave": rng.choice(["saw", "square", "sine", "piano"]), "lead_decay": u(0.1, 0.8),
        }

    # --- drums -----------------------------------------------------------------------------
    def drum(self, role):
        if role in self.cache:
            return self.cache[role]
        sr, p, rng = self.sr, self.p, self.rng
        if role == "kick":
            n = int(sr * min(1.2, p["kick_decay"] * 5))
            x = _sweep_sine(sr, n, p["kick_f0"], p["kick_f1"], p["kick_tau"]) * _env(n, sr, 0.001, p["kick_decay"])
            x = np.tanh(p["kick_drive"] * x) / np.tanh(p["kick_drive"])
            c = int(sr * 0.004)
            x[:c] += p["kick_click"] * _band(_noise(rng, c), sr, 1000, 8000) * np.linspace(1, 0, c)
        elif role in ("snare", "rim"):
            n = int(sr * (p["snare_decay"] * 4 if role == "snare" else 0.05))
            body = np.sin(2 * np.pi * (p["snare_body"] * (1 if role == "snare" else 2.5)) * np.arange(n) / sr)
            noise = _band(_noise(rng, n), sr, p["snare_lo"], 12000) * 0.4
            mix = p["snare_mix"] if role == "snare" else 0.8
            x = (mix * body * _env(n, sr, 0.0005, p["snare_decay"] * 0.5) + (1 - mix) * noise * _env(n, sr, 0.0005, p["snare_decay"]))
            x /= np.max(np.abs(x)) + 1e-9
        elif role == "clap":
            n = int(sr * (p["clap_decay"] * 4 + 0.05))
            base = _band(_noise(rng, n), sr, 700, 4000)
            env = np.zeros(n)
            for k in range(4):
                s = int(k * p["clap_spread"] * sr)
                env[s:] += _env(n - s, sr, 0.0005, 0.006 if k < 3 else p["clap_decay"])
            x = base * env
            x /= np.max(np.abs(x)) + 1e-9
        elif role in ("hat", "pedal", "open", "ride", "crash", "tamb", "shaker"):
            decay = {"hat": p["hat_decay"], "pedal": p["hat_decay"] * 0.7, "open": p["open_decay"],
                     "ride": p["ride_decay"], "crash": p["ride_decay"] * 1.5, "tamb": 0.08, "shaker": 0.04}[role]
            n = int(sr * min(2.0, decay * 5))
            metal = _metal(sr, n, p["hat_base"] * (1.6 if role in ("ride", "crash") else 1), rng)
            noise = _noise(rng, n)
            lo = p["hat_lo"] * (0.6 if role in ("ride", "crash", "shaker") else 1)
            x = _band(0.6 * metal + 0.4 * noise, sr, lo, min(sr / 2 - 100, 16000))
            attack = 0.012 if role == "shaker" else 0.0005
            x = x * _env(n, sr, attack, decay)
            x /= np.max(np.abs(x)) + 1e-9
            x *= {"hat": 0.5, "pedal": 0.35, "open": 0.5, "ride": 0.4, "crash": 0.6, "tamb": 0.4, "shaker": 0.3}[role]
        elif role == "tom":
            n = int(sr * 0.5)
            x = _sweep_sine(sr, n, p["tom_f"] * 1.6, p["tom_f"], 0.04) * _env(n, sr, 0.001, 0.15)
        elif role == "cowbell":
            n = int(sr * 0.25)
            t = np.arange(n) / sr
            x = (np.sign(np.sin(2 * np.pi * 540 * t)) + np.sign(np.sin(2 * np.pi * 800 * t))) * 0.25
            x = _band(x, sr, 400, 5000) * _env(n, sr, 0.0005, 0.06)
        elif role in ("bell", "clave"):
            n = int(sr * 0.2)
            t = np.arange(n) / sr
            f = 2500 if role == "clave" else 1100
            x = np.sin(2 * np.pi * f * t) * _env(n, sr, 0.0003, 0.025 if role == "clave" else 0.08) * 0.6
        else:
            x = np.zeros(1)
        self.cache[role] = x.astype(np.float32)
        return self.cache[role]

    # --- pitched voices --------------------------------------------------------------------
    def tone(self, role, key, dur):
        dur = round(max(0.03, min(dur, 8.0)), 2)
        k = (role, key, dur)
        if k in self.cache:
            return self.cache[k]
        sr, p = self.sr, self.p
        f = 440 * 2 ** ((key - 69) / 12)
        if role == "sub":
            tail = p["sub_decay"]
            n = int(sr * (dur + 0.05))
            t = np.arange(n) / sr
            glide = 1 + p["sub_glide"] * np.exp(-t / 0.03)
            x = np.sin(2 * np.pi * np.cumsum(f * glide) / sr) * np.exp(-t / tail)
            x = np.tanh(p["sub_drive"] * x) / np.tanh(p["sub_drive"])
            x *= _release(n, sr, dur)
        elif role == "pad":
            n = int(sr * (dur + 0.3))
            t = np.arange(n) / sr
            x = sum(_wave("saw", f * (1 + d), t, 8) for d in (-p["pad_detune"], 0, p["pad_detune"])) / 3
            x *= np.minimum(1, t / p["pad_attack"]) * _release(n, sr, dur, 0.25) * 0.5
        else:
            wave = {"bass": p["bass_wave"], "comp": p["comp_wave"], "arp": p["comp_wave"], "lead": p["lead_wave"]}[role]
            decay = {"bass": p["bass_decay"], "comp": p["comp_decay"], "arp": p["comp_decay"] * 2, "lead": p["lead_decay"]}[role]
            n = int(sr * (dur + 0.08))
            t = np.arange(n) / sr
            partials = int(min(24, (sr / 2 - 200) / f))
            x = _wave(wave, f, t, max(1, partials), cut=p["comp_cut"] if role != "bass" else p["bass_cut"]) * np.exp(-t / decay)
            x *= _release(n, sr, dur) * np.minimum(1, t / 0.002)
        self.cache[k] = (x * 0.5).astype(np.float32)
        return self.cache[k]


def _release(n, sr, dur, fade=0.03):
    t = np.arange(n) / sr
    return np.clip((dur + fade - t) / fade, 0, 1)


def _wave(kind, f, t, partials, cut=None):
    """Additive waves; with `cut`, the higher partials die faster (a closing filter)."""
    if kind == "sine":
        return np.sin(2 * np.pi * f * t)
    ks = np.arange(1, partials + 1)
    if kind == "square":
        ks = ks[ks % 2 == 1]
        amp = 1 / ks
    elif kind == "organ":
        ks = ks[:8]
        amp = np.array([1, 0.8, 0.5, 0.4, 0.2, 0.15, 0.1, 0.1])[: len(ks)]
    elif kind == "piano":
        amp = 1 / ks ** 1.5
    else:
        amp = 1 / ks
    stretch = 1 + (0.0004 * ks ** 2 if kind == "piano" else 0)
    phases = 2 * np.pi * f * np.outer(t, ks * stretch)
    if cut is not None or kind == "piano":
        rate = (cut or 6) * (ks - 1) / max(1, len(ks))
        amp = amp[None, :] * np.exp(-np.outer(t, rate))
    return (np.sin(phases) * amp).sum(axis=1) / np.sum(1 / np.arange(1, 4))


def render(events, seconds, sr, seed):
    """The events through one randomly drawn kit and set of voices, mixed to mono."""
    rng = np.random.default_rng(seed)
    kit = Kit(rng, sr)
    gains = {role: 10 ** (rng.uniform(-9, 0) / 20) for role in
             ("kick", "snare", "clap", "rim", "hat", "pedal", "open", "ride", "crash", "tom", "shaker", "tamb",
              "cowbell", "bell", "clave", "bass", "sub", "comp", "pad", "arp", "lead")}
    gains["kick"] = 10 ** (rng.uniform(-3, 0) / 20)
    out = np.zeros(int(seconds * sr) + sr * 3, dtype=np.float32)
    for t, role, key, vel, dur in events:
        x = kit.tone(role, key, dur) if role in ("bass", "sub", "comp", "pad", "arp", "lead") else kit.drum(role)
        i = int(t * sr)
        j = min(len(out), i + len(x))
        if j > i:
            out[i:j] += x[: j - i] * (gains[role] * vel * vel)
    return out
