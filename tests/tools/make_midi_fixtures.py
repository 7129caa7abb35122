#!/usr/bin/python3
"""MIDI files made by another program (MIDIUtil) for the renderer's tests: make_midi_fixtures.py DIR."""
import sys

from midiutil import MIDIFile

out = sys.argv[1]

# Two tempo changes: 120 bpm, 90 bpm from beat 2, 150 bpm from beat 5; 960 ticks per quarter.
tempo = MIDIFile(1, deinterleave=False, adjust_origin=False)
tempo.addTempo(0, 0, 120)
tempo.addTempo(0, 2, 90)
tempo.addTempo(0, 5, 150)
for pitch, beat, length in [(60, 0, 1), (62, 1.5, 0.5), (64, 3, 1), (67, 6.25, 0.5)]:
    tempo.addNote(0, 0, pitch, beat, length, 100)
with open(f"{out}/tempo.mid", "wb") as f:
    tempo.writeFile(f)

# Format 1, three tracks at 100 bpm: notes on channel 1, notes on channel 2 (no effect), and a
# controller sweep on channel 1.
tracks = MIDIFile(3, deinterleave=False, adjust_origin=False)
tracks.addTempo(0, 0, 100)
for i, pitch in enumerate([48, 55, 60, 67]):
    tracks.addNote(0, 0, pitch, i, 0.75, 90)
    tracks.addNote(1, 1, pitch + 4, i + 0.5, 0.75, 90)
for i in range(9):
    tracks.addControllerEvent(2, 0, i * 0.5, 74, min(127, i * 16))
with open(f"{out}/tracks.mid", "wb") as f:
    tracks.writeFile(f)
