#!/usr/bin/env python3
"""A real DAW plays the plugin: Ardour 7, headless, renders a session whose MIDI track holds the
plugin with its default ports and a region of two notes (MIDI 69 at 1 s, MIDI 81 at 2 s, half a
second each, 120 bpm). The export must be digital silence before the first note and each note
at its equal-tempered pitch (440 Hz, 880 Hz).

Usage: ardour_export.py LV2_DIR"""
import math
import os
import atexit
import re
import shutil
import struct
import subprocess
import sys
import tempfile

lv2_dir = sys.argv[1]
work = tempfile.mkdtemp(prefix="korvane-ardour-")
atexit.register(shutil.rmtree, work, True)
# The system's bundles stay on the path beside ours: with only our bundle on it, ardour7-lua was
# seen to abort in its own teardown now and then (a malloc assertion after the export was done).
env = dict(os.environ, LV2_PATH=lv2_dir + os.pathsep + "/usr/lib/lv2", XDG_CONFIG_HOME=os.path.join(work, "config"),
           HOME=work)
session, name = os.path.join(work, "session"), "korvane"
RATE = 44100


def run(*args):
    p = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                       text=True, errors="replace")
    if p.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(args), p.stdout[-3000:]))
    return p.stdout


def lua(script):
    path = os.path.join(work, "script.lua")
    with open(path, "w") as f:
        f.write('AudioEngine:set_backend("None (Dummy)", "", "")\nAudioEngine:start(false)\n'
                'Session = load_session("%s", "%s")\nassert(Session)\n%s\n'
                'close_session()\nquit()\n' % (session, name, script))
    return run("ardour7-lua", path)


# An export preset of our own: 32-bit float WAV at the session's rate, no dither, so that the
# silence can be checked to the bit.
presets = os.path.join(work, "config", "ardour7", "export")
os.makedirs(presets, exist_ok=True)
PRESET = "6f1c58a2-4e0b-4d4e-9a43-7c2c0c4b9e11"
with open(os.path.join(presets, "korvane-float.preset"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<ExportPreset id="%s" name="Korvane float">\n'
            '  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>\n'
            '  <ExportFilename>\n    <Folder relative="1" path="export"/>\n'
            '    <Field name="session" enabled="1"/>\n  </ExportFilename>\n</ExportPreset>\n' % PRESET)

run("ardour7-new_session", "-s", str(RATE), session, name)
out = lua('local pi = ARDOUR.LuaAPI.new_plugin_info("urn:korvane:lv2:instrument", ARDOUR.PluginType.LV2)\n'
          'assert(not pi:isnil())\n'
          'local tl = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), '
          'ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1, "Korvane", '
          'ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)\n'
          'for t in tl:iter() do print("instrument: " .. t:the_instrument():display_name()) end\n'
          'Session:save_state("", false, false, false, false, false)')
if "instrument: Korvane" not in out:
    sys.exit("no Korvane instrument on the track:\n" + out[-2000:])


# The region: a standard MIDI file in the session's folder, and its source and region in the
# session file (the Lua interface cannot make a MIDI region from nothing).
def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(b)


PPQ = 960
events = []
for beat, key in ((2, 69), (4, 81)):
    events += [(beat * PPQ, bytes([0x90, key, 100])), (beat * PPQ + PPQ, bytes([0x80, key, 0]))]
track = vlq(0) + bytes([0xFF, 0x51, 3]) + (500000).to_bytes(3, "big")  # 120 bpm
last = 0
for t, b in sorted(events):
    track += vlq(t - last) + b
    last = t
track += vlq(0) + bytes([0xFF, 0x2F, 0])
smf = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(track)) + track
midifiles = [os.path.join(dp, d) for dp, ds, _ in os.walk(os.path.join(session, "interchange")) for d in ds
             if d == "midifiles"][0]
with open(os.path.join(midifiles, "notes.mid"), "wb") as f:
    f.write(smf)
state_path = os.path.join(session, name + ".ardour")
with open(state_path) as f:
    state = f.read()
origin = os.path.relpath(os.path.join(midifiles, "notes.mid"), session)
state = state.replace("<Sources/>", '<Sources><Source name="notes.mid" take-id="" type="midi" flags="" id="900001" '
                      'natural-position="b0" origin="%s"/></Sources>' % origin, 1)
ticks = 12 * 1920  # six seconds in beat ticks
region = ('<Region name="notes" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0" '
          'import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" '
          'position-locked="0" valid-transients="0" start="b0" length="b%d@b0" sync-position="b0" '
          'ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1" layering-index="0" tags="" '
          'id="900002" type="midi" first-edit="nothing" source-0="900001" master-source-0="900001"/>' % ticks)
state, n = re.subn(r'(<Playlist [^>]*type="midi"[^>]*?)/>', lambda m: m.group(1) + ">" + region + "</Playlist>",
                   state, count=1)
if n != 1:
    sys.exit("no MIDI playlist in the session")
with open(state_path, "w") as f:
    f.write(state)

out = lua('local n = 0\n'
          'for t in Session:get_tracks():iter() do\n'
          '  for r in t:to_track():playlist():region_list():iter() do\n'
          '    for note in ARDOUR.LuaAPI.note_list(r:to_midiregion():model()):iter() do n = n + 1 end\n'
          '  end\nend\nprint("notes: " .. n)\n'
          'local e = Session:simple_export()\n'
          'e:set_folder("%s")\n'
          'e:set_range(0, 6 * %d)\n'
          'e:set_preset("%s")\n'
          'print("exported: " .. tostring(e:run_export()))' % (os.path.join(work, "out"), RATE, PRESET))
if "notes: 2" not in out or "exported: true" not in out:
    sys.exit("export failed:\n" + out[-2000:])
wavs = [f for f in os.listdir(os.path.join(work, "out")) if f.endswith(".wav")]
with open(os.path.join(work, "out", wavs[0]), "rb") as f:
    data = f.read()

# The WAV: IEEE float samples, interleaved channels; the left one is read.
pos, fmt, samples = 12, None, None
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if cid == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
    elif cid == b"data":
        samples = body
    pos += 8 + size + (size & 1)
tag, channels, rate, _, _, bits = fmt
if tag not in (3, 0xFFFE) or bits != 32 or rate != RATE:
    sys.exit("unexpected format %r" % (fmt,))
count = len(samples) // (4 * channels)
left = struct.unpack("<%df" % (count * channels), samples[:count * channels * 4])[::channels]
print("%d samples, %d channels" % (count, channels))

failures = []
first = next((i for i, v in enumerate(left) if v != 0.0), None)
print("first sound at sample %s" % first)
if first is None or first < RATE:
    failures.append("sound before the first note (at sample %s, the note is at %d)" % (first, RATE))


def pitch(start, length):
    """The fundamental: the shortest lag whose autocorrelation peaks near the highest (a period's
    multiples peak as high), refined between lags."""
    x = left[start:start + length]
    mean = sum(x) / len(x)
    x = [v - mean for v in x]
    n = len(x) // 2

    def r(lag):
        return sum(x[i] * x[i + lag] for i in range(n))
    lags = range(RATE // 2000, RATE // 100)
    rs = {lag: r(lag) for lag in range(lags.start - 1, lags.stop + 1)}
    top = max(rs[lag] for lag in lags)
    best = next(lag for lag in lags if rs[lag] >= 0.9 * top and rs[lag] >= rs[lag - 1] and rs[lag] >= rs[lag + 1])
    a, b, c = rs[best - 1], rs[best], rs[best + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c) if a - 2 * b + c != 0 else 0.0
    return RATE / (best + shift)


for at, expected in ((1.1, 440.0), (2.1, 880.0)):
    f = pitch(int(at * RATE), 4096)
    cents = 1200 * math.log2(f / expected)
    print("note at %.1f s: %.2f Hz (%+.1f cents from %.0f Hz)" % (at, f, cents, expected))
    if abs(cents) > 5:
        failures.append("%.2f Hz where %.0f Hz was due" % (f, expected))
if failures:
    sys.exit("; ".join(failures))
print("ok")
