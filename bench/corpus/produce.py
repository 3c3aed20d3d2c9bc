"""The production chain: what happens to a piece between the instruments and the user's
file. EQ, compression, saturation, reverb, narrow or full bandwidth (sox), noise, a level
anywhere from quiet to clipped, then a lossless or a lossy file (MP3 through sox's LAME,
AAC in M4A through GStreamer). Drawn at random per piece, reproducibly."""

import hashlib
import os
import struct
import subprocess
import wave

import numpy as np


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def draw(rng, family):
    """The chain for one piece, as a dict that the manifest keeps."""
    u = rng.uniform
    effects = []
    for _ in range(rng.choice([0, 0, 1, 2, 3])):
        effects += ["equalizer", f"{np.exp(u(np.log(60), np.log(8000))):.0f}", "1q", f"{u(-9, 9):.1f}"]
    if rng.random() < 0.3:
        effects += ["bass", f"{u(-6, 8):.1f}"]
    if rng.random() < 0.3:
        effects += ["treble", f"{u(-10, 6):.1f}"]
    if rng.random() < 0.3:
        effects += ["overdrive", f"{u(2, 18):.0f}", f"{u(5, 40):.0f}"]
    if rng.random() < 0.5:
        thr = u(-35, -12)
        ratio = u(2, 10)
        effects += ["compand", f"{u(0.001, 0.02):.3f},{u(0.05, 0.4):.2f}", f"6:-70,-70,{thr:.1f},{thr:.1f},0,{thr - thr / ratio:.1f}",
                    f"{-thr * (1 - 1 / ratio) * 0.6:.1f}", "-90", "0.01"]
    if rng.random() < 0.4:
        effects += ["reverb", f"{u(10, 90):.0f}", "50", f"{u(30, 100):.0f}", "100", f"{u(0, 40):.0f}", f"{u(-8, 0):.1f}"]
    band = rng.random()
    lofi = family == "lofi"
    if lofi or band < 0.12:
        effects += ["lowpass", f"{u(1800, 5000):.0f}"]
    elif band < 0.22:
        effects += ["highpass", f"{u(80, 350):.0f}"]
    elif band < 0.27:
        effects += ["sinc", "300-3400"]  # a telephone
    elif band < 0.35:
        effects += ["lowpass", f"{u(6000, 10000):.0f}"]
    noise = u(-55, -22) if (lofi or rng.random() < 0.3) else None
    level = rng.random()
    peak = u(-32, -18) if level < 0.15 else u(-12, 0) if level < 0.75 else u(0.5, 8)  # dB; above 0 clips
    fmt = rng.choice(["wav"] * 9 + ["flac"] * 2 + ["mp3"] * 6 + ["m4a"] * 3)
    rate = rng.choice([44100] * 6 + [48000] * 3 + [22050] * 2)
    bitrate = rng.choice([64, 96, 128, 128, 160, 192, 256, 320]) if fmt in ("mp3", "m4a") else None
    return {"effects": effects, "noise_db": noise, "peak_db": peak, "format": fmt, "rate": rate, "bitrate": bitrate,
            "noise_kind": rng.choice(["white", "brown"])}


def read_wav(path):
    with wave.open(path) as w:
        ch, sw, n = w.getnchannels(), w.getsampwidth(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype=np.int16 if sw == 2 else np.int32).astype(np.float32)
        data /= 32768.0 if sw == 2 else 2147483648.0
        return data.reshape(-1, ch), w.getframerate()


def write_wav(path, x, sr):
    x = np.clip(x, -1, 1)
    pcm = np.round(x * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(sr)
        w.writeframes(pcm.tobytes())


def clear_mp4_times(path):
    """mp4mux stamps the movie, its tracks and their media with the time of writing; zero
    those stamps so that the time of a build leaves no trace in the bytes."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())

        def walk(start, end):
            while start + 8 <= end:
                size, kind = struct.unpack(">I4s", data[start:start + 8])
                if size == 1:  # a 64-bit size follows the type
                    size = struct.unpack(">Q", data[start + 8:start + 16])[0]
                elif size == 0:  # the atom runs to the end
                    size = end - start
                if size < 8 or start + size > end:
                    return
                if kind in (b"moov", b"trak", b"mdia"):
                    walk(start + 8, start + size)
                elif kind in (b"mvhd", b"tkhd", b"mdhd"):
                    stamps = 16 if data[start + 8] == 1 else 8  # creation and modification, 64 or 32 bits
                    data[start + 12:start + 12 + stamps] = bytes(stamps)
                start += size

        walk(0, len(data))
        f.seek(0)
        f.write(data)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def produce(raw, out_base, chain, seconds, seed):
    """raw: a 16-bit WAV from a renderer. Writes out_base + the chain's extension and returns
    that path and the result's length in seconds. `seconds`, when given, cuts the result to exactly that length (a whole loop)."""
    stage = out_base + ".stage.wav"
    trim = ["trim", "0", f"{seconds:.6f}"] if seconds else []
    # sox's effects, then the rate, then headroom so that nothing clips before the level is set.
    run(["sox", "-R", "-V1", raw, "-b", "16", stage, *trim, *chain["effects"], "rate", str(chain["rate"]), "gain", "-n", "-6"])
    x, sr = read_wav(stage)
    os.remove(stage)
    if chain["noise_db"] is not None:
        rng = np.random.default_rng(seed)
        n = rng.standard_normal(x.shape).astype(np.float32)
        if chain["noise_kind"] == "brown":
            n = np.cumsum(n, axis=0)
            n -= np.linspace(0, 1, len(n))[:, None] * n[-1]
        rms = float(np.sqrt(np.mean(x ** 2))) + 1e-9
        n *= rms * 10 ** (chain["noise_db"] / 20) / (float(np.sqrt(np.mean(n ** 2))) + 1e-9)
        x = x + n
    peak = float(np.max(np.abs(x))) + 1e-9
    x = x * (10 ** (chain["peak_db"] / 20) / peak)
    fmt = chain["format"]
    final = f"{out_base}.{fmt}"
    length = len(x) / sr
    if fmt == "wav":
        write_wav(final, x, sr)
        return final, length
    lossless = out_base + ".pcm.wav"
    write_wav(lossless, x, sr)
    if fmt == "flac":
        run(["sox", "-R", lossless, final])
    elif fmt == "mp3":
        run(["sox", "-R", lossless, "-C", str(chain["bitrate"]), final])
    else:
        run(["gst-launch-1.0", "-q", "filesrc", f"location={lossless}", "!", "wavparse", "!", "audioconvert", "!",
             "avenc_aac", f"bitrate={chain['bitrate'] * 1000}", "!", "mp4mux", "!", "filesink", f"location={final}"])
        clear_mp4_times(final)
    os.remove(lossless)
    return final, length
