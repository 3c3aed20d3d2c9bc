"""Just enough of Standard MIDI Files to write the generated arrangements and to read the
tempo a MIDI file states (format 0/1, tempo and time-signature meta events)."""

import struct

PPQ = 480


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write(path, tempo_us, meter, channels):
    """channels: list of dicts {channel, program, volume, pan, notes: [(tick, dur, key, vel)]}.
    meter: (numerator, denominator). One format-1 file, a conductor track and one per channel."""
    tracks = []
    num, den = meter
    conductor = (
        _varlen(0) + b"\xff\x51\x03" + tempo_us.to_bytes(3, "big")
        + _varlen(0) + b"\xff\x58\x04" + bytes([num, {2: 1, 4: 2, 8: 3}[den], 24, 8])
        + _varlen(0) + b"\xff\x2f\x00"
    )
    tracks.append(conductor)
    for ch in channels:
        c = ch["channel"]
        events = []  # (tick, order, bytes): note-offs before note-ons at the same tick
        events.append((0, 0, bytes([0xC0 | c, ch.get("program", 0)])))
        events.append((0, 0, bytes([0xB0 | c, 7, ch.get("volume", 100)])))
        events.append((0, 0, bytes([0xB0 | c, 10, ch.get("pan", 64)])))
        for tick, dur, key, vel in ch["notes"]:
            tick = max(0, int(round(tick)))
            end = tick + max(1, int(round(dur)))
            events.append((tick, 2, bytes([0x90 | c, key, max(1, min(127, int(vel)))])))
            events.append((end, 1, bytes([0x80 | c, key, 0])))
        events.sort(key=lambda e: (e[0], e[1]))
        body = b""
        last = 0
        for tick, _, data in events:
            body += _varlen(tick - last) + data
            last = tick
        body += _varlen(0) + b"\xff\x2f\x00"
        tracks.append(body)
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ))
        for t in tracks:
            f.write(b"MTrk" + struct.pack(">I", len(t)) + t)


def _read_varlen(data, p):
    """A variable-length quantity at data[p]: its value and the position after it."""
    value = 0
    while True:
        b = data[p]
        p += 1
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            return value, p


def tempos(path):
    """All tempo meta events of a MIDI file as (tick, microseconds per quarter note)."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError("not a MIDI file")
    hlen = struct.unpack(">I", data[4:8])[0]
    ntracks = struct.unpack(">H", data[10:12])[0]
    pos = 8 + hlen
    found = []
    for _ in range(ntracks):
        if data[pos:pos + 4] != b"MTrk":
            break
        tlen = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        p, end, tick, status = pos + 8, pos + 8 + tlen, 0, 0
        while p < end:
            delta, p = _read_varlen(data, p)
            tick += delta
            b = data[p]
            if b == 0xFF:
                typ = data[p + 1]
                p += 2
                ln, p = _read_varlen(data, p)
                if typ == 0x51:
                    found.append((tick, int.from_bytes(data[p:p + 3], "big")))
                p += ln
            elif b in (0xF0, 0xF7):
                p += 1
                ln, p = _read_varlen(data, p)
                p += ln
            else:
                if b & 0x80:
                    status = b
                    p += 1
                hi = status & 0xF0
                p += 1 if hi in (0xC0, 0xD0) else 2
        pos = end
    return found
