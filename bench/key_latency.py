#!/usr/bin/python3
"""Key-to-sound latency of a synthesiser on a running JACK server, in frames, measured by one
client that plays it and records it in the same process callback.

usage: key_latency.py MIDI_IN_PORT AUDIO_OUT_PORT [--notes N] [--offsets a,b,c] [--threshold T]
                      [--spacing S] [--length L]

Every S seconds (0.5) a note-on goes to MIDI_IN_PORT at a frame inside a period (the offsets in
turn), its note-off L seconds (0.25) later; the first recorded sample above the threshold after
each note-on gives that note's latency. Prints one line per note and a summary line. A synthesiser
whose sound lags by more than S less its release (a deep buffer) needs a longer spacing."""
import argparse
import queue
import sys
import threading
import time

import jack

parser = argparse.ArgumentParser()
parser.add_argument("midi_in")
parser.add_argument("audio_out")
parser.add_argument("--notes", type=int, default=12)
parser.add_argument("--offsets", default="0,17,100")
parser.add_argument("--threshold", type=float, default=0.001)
parser.add_argument("--note", type=int, default=57)
parser.add_argument("--spacing", type=float, default=0.5, help="seconds from one note-on to the next (more than the latency and the release)")
parser.add_argument("--length", type=float, default=0.25, help="seconds a note is held")
args = parser.parse_args()

client = jack.Client("key-latency-probe", no_start_server=True)
midi_out = client.midi_outports.register("out")
audio_in = client.inports.register("in")
rate = client.samplerate
period = client.blocksize
offsets = [int(x) % period for x in args.offsets.split(",")]
spacing = int(rate * args.spacing)
frame = 0
pending = []  # (frame of note-on)
results = queue.Queue()
state = {"armed": None, "sent": 0, "next": int(rate * 0.5), "off": None}
done = threading.Event()


@client.set_process_callback
def process(frames):
    global frame
    midi_out.clear_buffer()
    start = frame
    if state["off"] is not None and start <= state["off"] < start + frames:
        midi_out.write_midi_event(state["off"] - start, (0x80, args.note, 0))
        state["off"] = None
    if state["sent"] < args.notes and state["armed"] is None and start <= state["next"] < start + frames:
        pass
    # The next note-on falls in this period at its offset.
    if state["sent"] < args.notes and state["armed"] is None and state["next"] <= start:
        at = start + offsets[state["sent"] % len(offsets)]
        midi_out.write_midi_event(at - start, (0x90, args.note, 100))
        state["armed"] = at
        state["off"] = at + int(rate * args.length)
        state["sent"] += 1
        state["next"] = at + spacing
        state["quiet"] = True
    data = audio_in.get_array()
    if state["armed"] is not None:
        for i in range(frames):
            if abs(data[i]) > args.threshold and start + i >= state["armed"]:
                results.put((offsets[(state["sent"] - 1) % len(offsets)], start + i - state["armed"]))
                state["armed"] = None
                break
        else:
            if start + frames - state["armed"] > rate:
                results.put((offsets[(state["sent"] - 1) % len(offsets)], None))
                state["armed"] = None
    if state["sent"] >= args.notes and state["armed"] is None:
        done.set()
    frame += frames


with client:
    client.connect(midi_out, args.midi_in)
    client.connect(args.audio_out, audio_in)
    done.wait(timeout=args.notes * (args.spacing + 1) + 10)
    # The last note's key-up is still to come: without it the synthesiser would go on sounding.
    while state["off"] is not None:
        time.sleep(0.05)
    got = []
    while not results.empty():
        got.append(results.get())
for off, lat in got:
    print(f"offset {off:4d}: {'no sound' if lat is None else f'{lat} frames, {lat * 1000.0 / rate:.2f} ms'}")
lats = [l for _, l in got if l is not None]
if not lats:
    print("no note was heard")
    sys.exit(1)
print(f"period {period} at {rate} Hz: {len(lats)} notes, latency {min(lats)}..{max(lats)} frames "
      f"({min(lats) * 1000.0 / rate:.2f}..{max(lats) * 1000.0 / rate:.2f} ms)")
