"""The groove families of the development corpus: for each, its meter, its tempo range in
quarter notes per minute (the number a project, a MIDI file or a score states), and the
patterns its parts draw from.

A pattern is one bar or two, one character per step ('x' accent, 'o' normal, 'g' ghost,
anything else rests); `steps` steps make a quarter note. A two-bar pattern (a clave, a
montuno) plays its first half on even bars and its second on odd ones. Compound meters
state the quarter too: a 6/8 bar is three quarters of two eighths, a 12/8 bar six, so a 6/8
whose dotted quarter goes at 80 is stated at 120.

Bass patterns use 'x' for the chord's root, 'o' for its fifth or octave. Comp patterns are
the chord's attacks; `pad` families hold their chords instead. `LIVE` families are played by
people without a click, so their tempo may sway a little."""


# Played by bands and players without a click rather than programmed.
LIVE = ("rock", "punk", "metal", "ballad", "gospel128", "shuffle", "train", "funk", "reggae", "ska", "afrobeat",
        "samba", "bossa", "salsa", "polka", "march", "swing", "waltz", "sixeight", "jig", "afro68", "rock68",
        "piano", "piano34", "strings", "nodrums68")


class Family:
    def __init__(self, name, beats, steps, tempo, drums=None, bass=(), comp=(), swing=(0, 0),
                 meter=None, pad=False, sub=False, lead=0.6, weight=1, arp=False, build=False,
                 band=True):
        self.name, self.beats, self.steps, self.tempo = name, beats, steps, tempo
        self.drums = drums or {}
        self.bass, self.comp, self.swing = list(bass), list(comp), swing
        self.meter = meter or (beats, 4)
        self.pad, self.sub, self.lead, self.weight = pad, sub, lead, weight
        self.arp, self.build, self.band = arp, build, band
        self.live = name in LIVE
        for pat in [p for pats in self.drums.values() for p in pats] + self.bass + self.comp:
            assert len(pat) in (0, self.bar_steps, 2 * self.bar_steps), f"{name}: {pat!r} is not one bar or two"

    @property
    def bar_steps(self):
        return self.beats * self.steps


def F(*a, **k):
    return Family(*a, **k)


FOUR = "x...x...x...x..."
BACK = "....x.......x..."
OFF8 = "..x...x...x...x."
EIGHTHS = "x.x.x.x.x.x.x.x."
SIXTEENTHS = "xoxoxoxoxoxoxoxo"

FAMILIES = [
    # Backbeat songs.
    F("rock", 4, 4, (92, 160), {
        "kick": ["x.......x.......", "x.......x.x.....", "x......ox.......", "x.....x.x.......", "x.x.....x......."],
        "snare": [BACK], "hat": [EIGHTHS, "x.o.x.o.x.o.x.o.", SIXTEENTHS], "ride": ["", "", "x.o.x.o.x.o.x.o."]},
      bass=["x.x.x.x.x.x.x.x.", "x.....x.x.......", "x.......x...o..."], comp=["x.......x.......", "x..x..x...x..x..", "x...x...x...x..."]),
    F("punk", 4, 4, (160, 215), {
        "kick": ["x.......x.......", "x.x.....x.x.....", FOUR], "snare": [BACK],
        "hat": [EIGHTHS, "x...x...x...x..."], "crash": ["", "x...x...x...x..."]},
      bass=[EIGHTHS], comp=[EIGHTHS, "x...x...x...x..."]),
    F("metal", 4, 4, (90, 175), {
        "kick": ["xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xx.xxx.xxx.xxx.x"], "snare": [BACK],
        "hat": ["x...x...x...x...", EIGHTHS], "crash": ["", "x.......x......."]},
      bass=["xxxxxxxxxxxxxxxx", EIGHTHS], comp=["x.......x.......", "x..x..x.x..x..x."]),
    F("ballad", 4, 4, (52, 82), {
        "kick": ["x.......x.......", "x.........x.....", "x......x..x....."], "snare": [BACK],
        "hat": [EIGHTHS, "x.o.x.o.x.o.x.o.", ""], "rim": ["", "", "....x.......x..."]},
      bass=["x.......x.......", "x.....o.x......."], comp=["x...............", "x.......x......."], pad=True),
    F("gospel128", 6, 2, (72, 120), {  # 12/8: four dotted quarters a bar, the quarter stated
        "kick": ["x.....x.....", "x.....x..x.."], "snare": ["...x.....x..", "...x.....x.."],
        "hat": ["xooxooxooxoo", "xoxxoxxoxxox"], "ride": ["", "x..x..x..x.."]},
      bass=["x..x..x..o..", "x.....x....."], comp=["x..x..x..x..", "xooxooxooxoo"], meter=(12, 8)),
    F("shuffle", 4, 3, (70, 135), {  # blues shuffle: triplet swing in 4/4
        "kick": ["x.....x.....", "x.....x....o", "x........x.."], "snare": ["...x.....x..", "...x.....x.."],
        "hat": ["x.ox.ox.ox.o", "x..x.ox..x.o"], "ride": ["", "x.ox.ox.ox.o"]},
      bass=["x.ox.ox.ox.o", "x.xo.xx.xo.x"], comp=["x.ox.ox.ox.o", "...x.....x.."]),
    F("train", 4, 4, (100, 175), {  # country train beat
        "snare": ["gggxgggxgggxgggx", "ggxgggxgggxgggxg", "gggogggxgggogggx"],
        "kick": ["x.......x.......", "x...x...x...x..."], "hat": ["", "..x...x...x...x."]},
      bass=["x.......o.......", "x...o...x...o..."], comp=["....x.......x...", "..x...x...x...x."]),
    # Dance.
    F("house", 4, 4, (118, 130), {
        "kick": [FOUR], "clap": [BACK, BACK, ""], "open": [OFF8],
        "hat": ["", SIXTEENTHS, "oooooooooooooooo"], "shaker": ["", "..o..o....o..o.."]},
      bass=[OFF8, "..x..x....x..x..", "x..x..x...x..x.."], comp=["..x...x...x...x.", "x..x..x...x..x..", "...x..x....x..x."],
      weight=2, build=True),
    F("techno", 4, 4, (124, 150), {
        "kick": [FOUR], "open": [OFF8, OFF8, ""], "hat": ["oooooooooooooooo", "", SIXTEENTHS],
        "clap": ["", BACK], "rim": ["", "...o..o....o..o."]},
      bass=[OFF8, "xx.xxx.xxx.xxx.x", ""], comp=["", "x..x..x...x..x..", "...x......x....."], weight=2, build=True),
    F("trance", 4, 4, (128, 145), {
        "kick": [FOUR], "open": [OFF8], "clap": [BACK, ""], "hat": [SIXTEENTHS, ""]},
      bass=["xxxxxxxxxxxxxxxx", ".xxx.xxx.xxx.xxx", OFF8], comp=["x.xx.xx.x.xx.xx.", "xxxxxxxxxxxxxxxx"], pad=True, build=True),
    F("ukgarage", 4, 4, (128, 140), {  # two-step
        "kick": ["x.........x.....", "x.........x..x..", "x......x..x....."], "snare": [BACK], "clap": ["", BACK],
        "hat": ["..x...x...x...x.", "..x.x.x...x.x.x.", "oooxooxoooxooxoo"], "shaker": ["", "ooxoooxoooxoooxo"]},
      bass=["x.....x...x.....", "x..x......x..x.."], comp=["...x..x....x....", "x..x......x....."], swing=(0.2, 0.6)),
    F("breakbeat", 4, 4, (120, 140), {
        "kick": ["x.........x.....", "x.x.......x.....", "x......x..x....."], "snare": ["....x..g.g..x..g", "....x.......x..x", BACK],
        "hat": [EIGHTHS, SIXTEENTHS], "open": ["", "..............x."]},
      bass=["x.....x...x.....", "x.x.......x....."], comp=["x..x..x...x.....", "x.......x......."], swing=(0, 0.3)),
    F("dnb", 4, 4, (160, 178), {
        "kick": ["x.........x.....", "x.........x..x..", "x.x.......x....."], "snare": [BACK, "....x..g.g..x..g"],
        "hat": [EIGHTHS, SIXTEENTHS], "ride": ["", EIGHTHS]},
      bass=["x.........x.....", "x.....x.........", "x..............."], comp=["x...............", "x.......x......."], pad=True, sub=True),
    F("dubstep", 4, 4, (138, 142), {  # half-time at 140: the snare on the bar's third beat
        "kick": ["x...............", "x.........x.....", "x.....x........."], "snare": ["........x.......", "........x......."],
        "hat": [EIGHTHS, "x.x.x.x.x.xxx.x.", ""], "open": ["", "......x.......x."]},
      bass=["x.......x.......", "x..x..x.....x...", "x......x..x....."], comp=["", "x..............."], sub=True, pad=True, build=True),
    F("halftime", 4, 4, (132, 150), {  # trap and half-time pop stated at the fast tempo
        "kick": ["x.....x...x.....", "x......x.......x", "x..x......x....."], "snare": ["........x.......", "........x......."],
        "hat": [SIXTEENTHS, EIGHTHS, "xxxxxxxxxxxxxxxx"], "clap": ["", "........x......."]},
      bass=["x.....x...x.....", "x..............."], comp=["x...............", "x.......x......."], sub=True, pad=True),
    F("footwork", 4, 4, (156, 164), {
        "kick": ["x..x..x...x..x..", "x..x..x.x..x..x.", "x.....x..x..x..."], "clap": ["....x.......x...", "....x..x....x..."],
        "hat": [EIGHTHS, "x.x.x.x.xxxxx.x."], "rim": ["", "...x..x....x..x."]},
      bass=["x..x..x...x..x..", "x..............."], comp=["x..x..x.........", ""], sub=True),
    F("hiphop", 4, 4, (72, 98), {  # boom-bap
        "kick": ["x.....x...x.....", "x......x..x.....", "x.x.......x..x..", "x......xx.....x."], "snare": [BACK], "clap": ["", BACK],
        "hat": [EIGHTHS, SIXTEENTHS, "x.o.x.o.x.o.x.o."]},
      bass=["x.....x...x.....", "x......x..x....."], comp=["x.......x.......", "x..x......x....."], swing=(0.1, 0.6)),
    F("lofi", 4, 4, (68, 92), {
        "kick": ["x......x..x.....", "x.....x...x.....", "x.......x.x....."], "snare": [BACK], "rim": ["", BACK],
        "hat": [EIGHTHS, SIXTEENTHS], "shaker": ["", "oooooooooooooooo"]},
      bass=["x.......x.......", "x.....x...x....."], comp=["x.......x.......", "x..x....x..x...."], swing=(0.3, 0.8), lead=0.4),
    F("trap", 4, 4, (60, 85), {  # stated at the half-time tempo: the snare on 2 and 4
        "kick": ["x......x..x.....", "x.....x....x..x.", "x..x......x....."], "snare": [BACK], "clap": [BACK, ""],
        "hat": [SIXTEENTHS, "xxxxxxxxxxxxxxxx"]},
      bass=["x......x..x.....", "x..............."], comp=["x...............", ""], sub=True, pad=True),
    F("funk", 4, 4, (92, 122), {
        "kick": ["x..x..x...x..x..", "x.x....x..x..x..", "x......x.xx....x"], "snare": ["....x..g.g..x..g", "....x.g..g..x.g.", "..g.x..g..g.x..."],
        "hat": [SIXTEENTHS], "open": ["", "..o...o...o...o."]},
      bass=["x..x..x...x.o.x.", "x.x....x..x..o..", "x......o.xx....x"], comp=["..x...x...x...x.", ".xx..x.x.xx..x.x"], swing=(0, 0.3)),
    F("reggae", 4, 3, (62, 92), {  # one drop: the kick on the third beat
        "kick": ["......x.....", "......x....."], "rim": ["......x.....", ""], "snare": ["", "......x....."],
        "hat": ["x.ox.ox.ox.o", "x..x..x..x..", "x.xx.xx.xx.x"]},
      bass=["x.....x.o...", "x..x..x....."], comp=["...x.....x..", "...x.....x.."]),
    F("ska", 4, 4, (140, 185), {
        "kick": ["x.......x.......", FOUR], "snare": [BACK], "hat": [EIGHTHS, OFF8], "rim": ["", BACK]},
      bass=["x...o...x...o...", "x.x.o.x.x.x.o.x."], comp=[OFF8, "..x...x...x...x."]),
    F("reggaeton", 4, 4, (86, 104), {
        "kick": [FOUR], "snare": ["...x..x....x..x.", "...x..x....x..x."], "hat": ["", EIGHTHS], "tamb": ["", "...o..o....o..o."]},
      bass=["x..x....x..x....", "x.......x......."], comp=["x..x..x.x..x..x.", ""]),
    F("afrobeat", 4, 4, (100, 128), {
        "kick": ["x.....x...x.....", "x..x....x.x....."], "snare": ["....x..x.x..x...", "..g.x..g..g.x..g"],
        "hat": ["x.xxx.xxx.xxx.xx", "oxoxoxoxoxoxoxox"], "open": ["", "..x...x...x...x."], "cowbell": ["x.x.xx.x.x.xx.x.", ""],
        "shaker": ["oooooooooooooooo", ""]},
      bass=["x..x..x...x.x...", "x.....x.x..x...."], comp=[".x.x.x.x.x.x.x.x", "..x..x..x...x..x"], swing=(0, 0.25)),
    F("samba", 4, 4, (88, 112), {  # two 2/4 bars: the surdo answers on each bar's second beat
        "kick": ["x.......x.......", "....x.......x..."], "tom": ["....x.......x...", ""],
        "shaker": ["xooxxooxxooxxoox", SIXTEENTHS], "tamb": ["x.xxx.x.x.xxx.x.", ""], "rim": ["x..x..x...x..x..", ""],
        "cowbell": ["", "x.x..x.x..x.x..x"]},
      bass=["x..o....x..o....", "x...o...x...o..."], comp=["x..x..x...x..x..", "..x..x....x..x.."]),
    F("bossa", 4, 4, (112, 150), {  # the bossa clave and the guitar answer over two bars
        "kick": ["x.....x.x.....x.", "x.......x......."],
        "rim": ["x.....x.....x.......x.....x.....", "....x.....x.....x.....x.....x..."],
        "hat": [EIGHTHS, "x.o.x.o.x.o.x.o."], "shaker": ["", SIXTEENTHS]},
      bass=["x.....o.x.....o.", "x.......o......."], comp=["x...x.x...x...x...x.x...x...x...", "..x...x...x...x."], lead=0.7),
    F("salsa", 4, 4, (160, 215), {  # son and rumba clave over two bars, the bell in quarters or the cascara
        "rim": ["....x...x.......x.....x.....x...", "x.....x.....x.......x...x.......", "x.....x.......x.....x...x......."],
        "cowbell": ["x...x...x...x...", "x...x...x.x...x.x...x.x...x...x."],
        "tom": ["....o.......x.x.", "............x.x."], "shaker": ["", "x.o.x.o.x.o.x.o."], "kick": ["", "............x..."]},
      bass=["......x.....x...", "......x.....o..."], comp=["x...x.x...x...x...x.x...x...x...", "..x...x...x...x."]),
    F("polka", 2, 4, (100, 140), {  # oom-pah in 2/4
        "kick": ["x...x...", "x...x..."], "snare": ["..x...x.", "..x...x."], "hat": ["", "..x...x."]},
      bass=["x...o...", "x...o..."], comp=["..x...x.", "..x...x."], meter=(2, 4), lead=0.8),
    F("march", 2, 4, (104, 126), {
        "kick": ["x...x...", "x...x..."], "snare": ["x.oox.o.", "xoooxooo", "x.x.xxx."], "crash": ["", "..x...x."]},
      bass=["x...o...", "x.o.x.o."], comp=["x...x...", "..x...x."], meter=(2, 4), lead=0.8),
    F("swing", 4, 3, (110, 220), {  # jazz ride pattern, feathered kick
        "ride": ["x..x.ox..x.o", "x..x.ox..x.o"], "pedal": ["...x.....x..", "...x.....x.."],
        "snare": ["", "........g..g", ".....g....g."], "kick": ["x..x..x..x..", "", "x.....x....."]},
      bass=["x..x..x..x..", "x..o..x..o.."], comp=["...x.....x..", "x.....x..x.."]),
    F("waltz", 3, 4, (84, 200), {
        "kick": ["x...........", "x..........."], "snare": ["....o...o...", "....o...o..."], "hat": ["", "x.o.x.o.x.o."]},
      bass=["x...........", "x.......o..."], comp=["....x...x...", "x...x...x..."]),
    # Six eighths counted in quarters, in several forms.
    F("sixeight", 3, 4, (60, 150), {
        "kick": ["x.....x.....", "x.........x."], "snare": ["......x.....", "......x....."], "hat": ["x.o.o.x.o.o.", "x.x.x.x.x.x."]},
      bass=["x.....o.....", "x...........", "x.....x....."], comp=["x.x.x.x.x.x.", "x.....x....."], meter=(6, 8)),
    F("jig", 3, 4, (120, 180), {  # fast six eighths, all played
        "kick": ["x.....x.....", ""], "rim": ["x.x.x.x.x.x.", ""], "tamb": ["x.o.o.x.o.o.", "x.o.o.x.o.o."]},
      bass=["x.....o.....", "x.........o."], comp=["x.x.x.x.x.x.", "x...x.x...x."], meter=(6, 8), lead=0.95),
    F("afro68", 3, 4, (90, 150), {  # the standard bell pattern over six eighths
        "bell": ["x.x.x.xx.x.x", "x.x.xx.x.x.x"], "kick": ["x.....x.....", "x..........."], "shaker": ["x.o.o.x.o.o.", ""],
        "tom": ["....x.....x.", ""]},
      bass=["x.....x.....", "x.....o....."], comp=["x.x...x.x...", "x.....x....."], meter=(6, 8)),
    F("rock68", 3, 4, (60, 110), {  # slow 6/8 ballad: kick on one, snare on four
        "kick": ["x.........x.", "x..........."], "snare": ["......x.....", "......x....."], "hat": ["x.x.x.x.x.x.", "x.x.x.x.x.x."],
        "ride": ["", "x.x.x.x.x.x."]},
      bass=["x.....x.....", "x..........."], comp=["x.x.x.x.x.x.", "x.....x....."], meter=(6, 8), pad=True),
    # Drums alone, and machines alone.
    F("kickhat", 4, 4, (75, 160), {"kick": [FOUR], "hat": [OFF8, SIXTEENTHS], "open": ["", OFF8]}, band=False),
    F("kicksnare", 4, 4, (70, 190), {"kick": ["x.......x.......", "x.....x.x......."], "snare": [BACK], "clap": ["", BACK]},
      band=False),
    F("clicks", 4, 4, (60, 200), {"clave": ["x...............", "x...o...o...o..."], "rim": ["....o...o...o...", ""]}, band=False),
    # No drums.
    F("piano", 4, 4, (56, 150), {}, bass=["x.......x.......", "x.......o......."], comp=["x...x...x...x...", "x.......x.......", "x..x..x.x..x..x."],
      arp=True, lead=0.8),
    F("piano34", 3, 4, (66, 180), {}, bass=["x...........", "x.......o..."], comp=["....x...x...", "x...x...x..."], arp=True, lead=0.8),
    F("strings", 4, 4, (60, 140), {}, bass=["x...............", "x.......x......."], comp=["x.x.x.x.x.x.x.x.", "x...x...x...x...", "x..............."],
      pad=True, lead=0.7),
    F("ambient", 4, 4, (60, 92), {"kick": ["x...............", "x.......x......."], "shaker": ["", "..o...o...o...o."], "rim": ["", "........o......."]},
      bass=["x...............", ""], comp=["x...............", "x.......x......."], pad=True, lead=0.3),
    F("nodrums68", 3, 4, (70, 150), {}, bass=["x.....o.....", "x..........."], comp=["x.x.x.x.x.x.", "x.o.o.x.o.o."], meter=(6, 8), arp=True, lead=0.8),
]

BY_NAME = {f.name: f for f in FAMILIES}
