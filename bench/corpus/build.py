"""Builds the development corpus into DIR: pieces of every groove family in grooves.py,
played by compose.py, sounded by one of several sources (our own synthesisers, fluidsynth or
TiMidity++ with General MIDI sets), through a production chain of produce.py; plus the tunes
that Debian's abcmidi ships with a stated tempo. DIR/manifest.jsonl holds the truth and how
each piece was made. Reproducible: every piece has its own fixed seed, and a piece already
rendered is kept, so an interrupted run goes on where it stopped.

Usage: build.py DIR [--jobs N] [--limit N]"""

import glob
import json
import multiprocessing
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compose  # noqa: E402
import grooves  # noqa: E402
import produce  # noqa: E402
import smf  # noqa: E402

# Bump when a change would alter any piece: the trainer records it beside the weights.
RECIPE = "6"
SEED = 20270119
PIECES_PER_FAMILY = 21
RENDER_RATE = 44100
ABC_DIR = "/usr/share/doc/abcmidi/examples"

# Sound sources: (renderer, instrument set). A piece's source is one of these, whole.
SOURCES = {
    "synth": ("synth", "own"),
    "fluid-fluidr3": ("fluidsynth", "/usr/share/sounds/sf2/FluidR3_GM.sf2"),
    "fluid-timgm6mb": ("fluidsynth", "/usr/share/sounds/sf2/TimGM6mb.sf2"),
    "fluid-musescore": ("fluidsynth", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"),
    "timidity-freepats": ("timidity", "/etc/timidity/freepats.cfg"),
    "timidity-fluidr3": ("timidity", "/etc/timidity/fluidr3_gm.cfg"),
}
SOURCE_WEIGHTS = {"synth": 34, "fluid-fluidr3": 14, "fluid-timgm6mb": 12, "fluid-musescore": 10,
                  "timidity-freepats": 16, "timidity-fluidr3": 14}

GM_DRUMS = {"kick": [36, 35], "snare": [38, 40], "clap": [39], "rim": [37], "hat": [42], "pedal": [44], "open": [46],
            "ride": [51, 59], "crash": [49, 57], "tom": [45, 47, 50, 41], "shaker": [70, 69], "tamb": [54],
            "cowbell": [56], "bell": [53, 67], "clave": [75]}
GM_PROGRAMS = {
    "bass": [32, 33, 34, 35, 36, 37, 38, 39], "sub": [38, 39, 87, 33],
    "comp": [0, 1, 4, 5, 16, 17, 24, 25, 26, 27, 29, 61, 62, 81, 90],
    "arp": [0, 1, 2, 4, 6, 11, 24, 46], "pad": [48, 49, 50, 88, 89, 90, 91, 94, 95, 19],
    "lead": [0, 11, 24, 56, 65, 66, 71, 73, 80, 81, 40],
}
KITS = [0, 0, 8, 16, 24, 25, 32, 40]


def pick_weighted(rng, weights):
    total = sum(weights.values())
    r = rng.uniform(0, total)
    for k, w in weights.items():
        r -= w
        if r <= 0:
            return k
    return k


def plan_pieces():
    """Every piece's recipe, in a fixed order with its own seed."""
    out = []
    n = 0
    for fam in grooves.FAMILIES:
        for k in range(PIECES_PER_FAMILY * fam.weight):
            rng = random.Random(SEED * 1000 + n)
            loop = fam.drums and rng.random() < 0.22
            bpm = compose.stated_tempo(rng, *fam.tempo)
            if loop:
                seconds = rng.uniform(4, 30)
            elif rng.random() < 0.08:
                seconds = rng.uniform(150, 220)
            else:
                seconds = rng.uniform(35, 100)
            source = pick_weighted(rng, SOURCE_WEIGHTS)
            # Half the pieces played live sway around their tempo, drawn apart so that the
            # others stay as they were.
            sway_rng = random.Random(f"{SEED * 1000 + n}-sway")
            sway = [sway_rng.uniform(0.003, 0.012), sway_rng.uniform(24, 64)] \
                if fam.live and not loop and sway_rng.random() < 0.5 else None
            out.append({"name": f"p{n:04d}-{fam.name}{'-loop' if loop else ''}", "family": fam.name, "bpm": bpm,
                        "loop": bool(loop), "target_seconds": seconds, "source": source, "seed": SEED * 1000 + n,
                        "meter": f"{fam.meter[0]}/{fam.meter[1]}", **({"sway": sway} if sway else {})})
            n += 1
    return out


def write_midi(path, fam, bpm, events, rng):
    tempo_us = int(round(60e6 / bpm))
    ticks = smf.PPQ * bpm / 60.0
    keys = {role: rng.choice(v) for role, v in GM_DRUMS.items()}
    programs = {role: rng.choice(v) for role, v in GM_PROGRAMS.items()}
    if fam.name.startswith("piano"):
        programs["comp"] = programs["arp"] = rng.choice([0, 1, 2])
    if fam.name == "strings":
        programs["comp"], programs["pad"], programs["bass"] = rng.choice([48, 49, 45]), rng.choice([48, 49, 44]), rng.choice([42, 43])
    lanes = {"drums": 9, "bass": 1, "sub": 1, "comp": 2, "arp": 2, "pad": 3, "lead": 4}
    notes = {}
    for t, role, key, vel, dur in events:
        if role in GM_DRUMS:
            notes.setdefault(9, []).append((t * ticks, 0.1 * ticks, keys[role], vel * 127))
        else:
            notes.setdefault(lanes[role], []).append((t * ticks, dur * ticks, key, vel * 115))
    prog_of = {1: programs["sub"] if fam.sub else programs["bass"], 2: programs["arp"] if fam.arp else programs["comp"],
               3: programs["pad"], 4: programs["lead"]}
    channels = [{"channel": 9, "program": rng.choice(KITS), "volume": int(rng.uniform(75, 120)), "pan": 64, "notes": notes.get(9, [])}]
    for ch in (1, 2, 3, 4):
        if notes.get(ch):
            channels.append({"channel": ch, "program": prog_of[ch], "volume": int(rng.uniform(50, 115)),
                             "pan": int(rng.uniform(30, 98)), "notes": notes[ch]})
    meter = (fam.meter[0], fam.meter[1])
    smf.write(path, tempo_us, meter, [c for c in channels if c["notes"]])


def render_midi(source, mid, raw):
    renderer, bank = SOURCES[source]
    if renderer == "fluidsynth":
        produce.run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(RENDER_RATE), "-R", "1", "-C", "0",
                     "-O", "s16", "-o", "synth.dynamic-sample-loading=1", "-F", raw, bank, mid])
    else:
        produce.run(["timidity", "-c", bank, "-Ow", "-s", str(RENDER_RATE), "-A", "100", "--no-anti-alias",
                     "-o", raw, mid])


def build_piece(job):
    """Renders one piece unless it is there; returns what the manifest says of it."""
    p, root = job
    base = os.path.join(root, "audio", p["name"])
    if os.path.exists(base + ".json"):
        with open(base + ".json") as f:
            return json.load(f)
    rng = random.Random(p["seed"])
    raw = base + ".raw.wav"
    info = {}
    if p["family"] == "folk-score":
        render_midi(p["source"], p["midi"], raw)
        seconds = None
    else:
        fam = grooves.BY_NAME[p["family"]]
        events, bars, seconds = compose.compose(rng, fam, p["bpm"], p["target_seconds"], p["loop"],
                                                random.Random(f"{p['seed']}-phrase"), p.get("sway"))
        if p["loop"]:
            info["beats"] = bars * fam.beats
        if p["source"] == "synth":
            import synth  # numpy is needed only here
            x = synth.render(events, seconds, RENDER_RATE, p["seed"])
            x = x[: int(seconds * RENDER_RATE) + (0 if p["loop"] else RENDER_RATE)]
            produce.write_wav(raw, (x / (abs(x).max() + 1e-9) * 0.7)[:, None], RENDER_RATE)
        else:
            mid = base + ".mid"
            write_midi(mid, fam, p["bpm"], events, rng)
            render_midi(p["source"], mid, raw)
            os.remove(mid)
    chain = produce.draw(rng, p["family"])
    out, length = produce.produce(raw, base, chain, seconds if p["loop"] else None, p["seed"])
    os.remove(raw)
    info.update({"file": os.path.relpath(out, root), "seconds": length, "chain": chain, "sha256": produce.sha256(out)})
    with open(base + ".json.tmp", "w") as f:
        json.dump(info, f)
    os.replace(base + ".json.tmp", base + ".json")
    return info


def abc_tunes(root):
    """Tunes of abcmidi's examples that state a tempo, converted with abc2midi."""
    midi_dir = os.path.join(root, "midi")
    os.makedirs(midi_dir, exist_ok=True)
    out = []
    for path in sorted(glob.glob(os.path.join(ABC_DIR, "*.abc"))):
        text = open(path, encoding="latin-1").read()
        for block in re.split(r"\n(?=X:)", text):
            m = re.match(r"X:\s*(\d+)", block.strip())
            if not m or not re.search(r"^Q:", block, re.M):
                continue
            meter = re.search(r"^M:\s*(\S+)", block, re.M)
            name = f"abc-{os.path.splitext(os.path.basename(path))[0]}-{m.group(1)}"
            mid = os.path.join(midi_dir, name + ".mid")
            if not os.path.exists(mid):
                subprocess.run(["abc2midi", path, m.group(1), "-o", mid], check=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not os.path.exists(mid):
                continue
            tempos = {us for _, us in smf.tempos(mid)}
            if len(tempos) != 1:
                continue  # a tempo change: no single truth
            bpm = 60e6 / tempos.pop()
            if not 40 <= bpm <= 250:
                continue
            k = len(out)
            source = [s for s in SOURCES if s != "synth"][k % (len(SOURCES) - 1)]
            out.append({"name": name, "family": "folk-score", "bpm": bpm, "loop": False, "source": source,
                        "seed": SEED * 1000 + 90000 + k, "meter": meter.group(1) if meter else "?", "midi": mid})
    return out


def main():
    args = sys.argv[1:]
    root = os.path.abspath(args[0])
    jobs_n = int(args[args.index("--jobs") + 1]) if "--jobs" in args else 2
    limit = int(args[args.index("--limit") + 1]) if "--limit" in args else None
    os.makedirs(os.path.join(root, "audio"), exist_ok=True)
    pieces = plan_pieces() + abc_tunes(root)
    if limit:
        pieces = pieces[:: max(1, len(pieces) // limit)][:limit]
    for stale in glob.glob(os.path.join(root, "audio", "*.*.wav")) + glob.glob(os.path.join(root, "audio", "*.mid")) \
            + glob.glob(os.path.join(root, "audio", "*.tmp")):
        os.remove(stale)  # left by an interrupted run
    # The longest pieces first, so that two workers finish together.
    order = sorted(range(len(pieces)), key=lambda i: -pieces[i].get("target_seconds", 60))
    made = {}
    with multiprocessing.Pool(jobs_n) as pool:
        for k, (i, info) in enumerate(zip(order, pool.imap(build_piece, [(pieces[i], root) for i in order]))):
            made[i] = info
            print(f"\r{k + 1}/{len(pieces)} built", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    with open(os.path.join(root, "manifest.jsonl.tmp"), "w") as manifest:
        for i, p in enumerate(pieces):
            entry = {k: v for k, v in p.items() if k not in ("midi", "target_seconds")}
            entry.update(made[i])
            entry["recipe"] = RECIPE
            entry["renderer"], entry["instruments"] = SOURCES[p["source"]][0], os.path.basename(SOURCES[p["source"]][1])
            manifest.write(json.dumps(entry) + "\n")
    os.replace(os.path.join(root, "manifest.jsonl.tmp"), os.path.join(root, "manifest.jsonl"))


if __name__ == "__main__":
    main()
