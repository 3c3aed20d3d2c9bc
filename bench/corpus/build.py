"""Builds the development corpus into DIR: generated arrangements and the tunes that Debian's
abcmidi ships with a stated tempo, rendered with fluidsynth through several General MIDI
soundfonts, mixed down to mono WAV files at 22050 Hz, with DIR/manifest.jsonl holding the
truth. Reproducible: fixed seeds, and a piece already rendered is kept.

Usage: build.py DIR"""

import glob
import json
import multiprocessing
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import smf  # noqa: E402

SOUNDFONTS = [
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
]
RATE = 22050
WORKERS = 4
MIXES = {  # sox effects after the mono downmix
    "plain": [],
    "wet": [],  # fluidsynth's reverb and chorus on
    "thin": ["highpass", "180"],
    "dull": ["lowpass", "2500"],
}
ABC_DIR = "/usr/share/doc/abcmidi/examples"


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def render(mid, wav, soundfont, mix, seconds=None):
    if os.path.exists(wav):
        return
    raw = wav + ".raw.wav"
    wet = "1" if mix == "wet" else "0"
    run(["fluidsynth", "-ni", "-q", "-g", "0.4", "-r", str(RATE), "-R", wet, "-C", wet,
         "-O", "float", "-o", "synth.dynamic-sample-loading=1", "-F", raw, SOUNDFONTS[soundfont], mid])
    effects = list(MIXES[mix])
    if seconds is not None:  # an exact whole loop: cut at the last bar line
        effects = ["trim", "0", f"{int(round(seconds * RATE))}s"] + effects
    run(["sox", raw, "-b", "16", "-c", "1", wav] + effects + ["gain", "-n", "-1"])
    os.remove(raw)


def render_job(job):
    render(*job)


def abc_tunes(midi_dir):
    """Tunes of abcmidi's examples that state a tempo, converted with abc2midi."""
    out = []
    for path in sorted(glob.glob(os.path.join(ABC_DIR, "*.abc"))):
        text = open(path, encoding="latin-1").read()
        for block in re.split(r"\n(?=X:)", text):
            m = re.match(r"X:\s*(\d+)", block.strip())
            if not m or not re.search(r"^Q:", block, re.M):
                continue
            meter = re.search(r"^M:\s*(\S+)", block, re.M)
            base = os.path.splitext(os.path.basename(path))[0]
            name = f"abc-{base}-{m.group(1)}"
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
            out.append({"name": name, "bpm": bpm, "style": "folk-score", "source": "abcmidi",
                        "loop": False, "beats": None, "meter": meter.group(1) if meter else "?",
                        "soundfont": len(out) % len(SOUNDFONTS), "mix": "plain"})
    return out


def main():
    root = os.path.abspath(sys.argv[1])
    midi_dir = os.path.join(root, "midi")
    wav_dir = os.path.join(root, "wav")
    os.makedirs(midi_dir, exist_ok=True)
    os.makedirs(wav_dir, exist_ok=True)

    gen = subprocess.run([sys.executable, os.path.join(HERE, "arrange.py"), midi_dir],
                         check=True, capture_output=True, text=True).stdout
    pieces = [json.loads(line) for line in gen.splitlines() if line.strip()]
    pieces += abc_tunes(midi_dir)

    for stale in glob.glob(os.path.join(wav_dir, "*.raw.wav")):
        os.remove(stale)  # left by an interrupted run
    jobs = [(os.path.join(midi_dir, p["name"] + ".mid"), os.path.join(wav_dir, p["name"] + ".wav"),
             p["soundfont"], p["mix"], p["seconds"] if p["loop"] else None) for p in pieces]
    # A few renders at once: each is mostly the synthesiser loading its samples.
    with multiprocessing.Pool(WORKERS) as pool:
        for i, _ in enumerate(pool.imap_unordered(render_job, jobs)):
            print(f"\r{i + 1}/{len(jobs)} rendered", end="", file=sys.stderr, flush=True)
    with open(os.path.join(root, "manifest.jsonl.tmp"), "w") as manifest:
        for p, job in zip(pieces, jobs):
            p["file"] = os.path.relpath(job[1], root)
            p["soundfont"] = os.path.basename(SOUNDFONTS[p["soundfont"]])
            if p.get("seconds") is None:
                p["seconds"] = float(subprocess.run(["soxi", "-D", job[1]], capture_output=True,
                                                    text=True).stdout)
            manifest.write(json.dumps(p) + "\n")
    os.replace(os.path.join(root, "manifest.jsonl.tmp"), os.path.join(root, "manifest.jsonl"))
    print(file=sys.stderr)


if __name__ == "__main__":
    main()
