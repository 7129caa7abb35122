// The plugin's URIs, and the host's numbers for the ones it reads.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

// Adjacent string literals join, so KORVANE__loadPatch reads urn:korvane:lv2:instrument#loadPatch,
// and a change here renames all the macros below but KORVANE__project.
#define KORVANE_URI "urn:korvane:lv2:instrument"
// The five load URIs name file properties: the window sends a patch:Set with one of them as its
// property and the path as its value, and reads the same form back.
#define KORVANE__loadPatch KORVANE_URI "#loadPatch"
#define KORVANE__loadSequence KORVANE_URI "#loadSequence"
#define KORVANE__loadState KORVANE_URI "#loadState"
#define KORVANE__loadScale KORVANE_URI "#loadScale"
#define KORVANE__loadMapping KORVANE_URI "#loadMapping"
#define KORVANE__state KORVANE_URI "#state"
#define KORVANE__StateChunk KORVANE_URI "#StateChunk"
// Stands apart from KORVANE_URI, so it does not follow a change there.
#define KORVANE__project "urn:korvane:project"
// Hosts match this one as text against the UI they look for, so Uris holds no number for it.
#define KORVANE__ui KORVANE_URI "#ui"
// The sequence between the plugin and its window: an edit of the shown phrase (the window's),
// and the phrase as the plugin now has it (the plugin's), with their keys and fields.
#define KORVANE__SequenceEdit KORVANE_URI "#SequenceEdit"
#define KORVANE__PhraseView KORVANE_URI "#PhraseView"
#define KORVANE__field KORVANE_URI "#field"
#define KORVANE__step KORVANE_URI "#step"
// The ten from here to pastePhrase are what a SequenceEdit can carry in its field; nextPhrase and
// stepValues are not among them.
#define KORVANE__stepNote KORVANE_URI "#stepNote"
#define KORVANE__stepOctave KORVANE_URI "#stepOctave"
#define KORVANE__stepPlay KORVANE_URI "#stepPlay"
#define KORVANE__stepStretch KORVANE_URI "#stepStretch"
#define KORVANE__phraseSteps KORVANE_URI "#phraseSteps"
#define KORVANE__phraseGate KORVANE_URI "#phraseGate"
#define KORVANE__phraseDirection KORVANE_URI "#phraseDirection"
#define KORVANE__currentPhrase KORVANE_URI "#currentPhrase"
#define KORVANE__copyPhrase KORVANE_URI "#copyPhrase"
#define KORVANE__pastePhrase KORVANE_URI "#pastePhrase"
#define KORVANE__nextPhrase KORVANE_URI "#nextPhrase"
#define KORVANE__stepValues KORVANE_URI "#stepValues"

namespace korvane {

// Asks the host for each number once, when built, so that messages can be told apart by comparing
// integers. Mapping need not be fast or fit for the audio thread, so an instance is best built
// beforehand and only read afterwards.
struct Uris {
    // map must not be null, as it is called at once. The pointer is not kept, only the numbers it
    // gives.
    explicit Uris(const LV2_URID_Map* map) {
        // The numbers hold only within the host that gave them, so they must not be saved. LV2
        // keeps 0 for no URI, so a SequenceEdit's default field of 0 matches none of the mapped
        // ones.
        auto m = [map](const char* uri) { return map->map(map->handle, uri); };
        // atom:Blank is the older type for an object, so the window takes it as well as
        // atom:Object.
        atom_Blank = m(LV2_ATOM__Blank);
        atom_Object = m(LV2_ATOM__Object);
        atom_Path = m(LV2_ATOM__Path);
        atom_Float = m(LV2_ATOM__Float);
        atom_Double = m(LV2_ATOM__Double);
        atom_Int = m(LV2_ATOM__Int);
        atom_Long = m(LV2_ATOM__Long);
        atom_Chunk = m(LV2_ATOM__Chunk);
        atom_URID = m(LV2_ATOM__URID);
        midi_Event = m(LV2_MIDI__MidiEvent);
        time_Position = m(LV2_TIME__Position);
        time_bar = m(LV2_TIME__bar);
        time_barBeat = m(LV2_TIME__barBeat);
        time_beatsPerBar = m(LV2_TIME__beatsPerBar);
        time_beatUnit = m(LV2_TIME__beatUnit);
        time_beatsPerMinute = m(LV2_TIME__beatsPerMinute);
        time_speed = m(LV2_TIME__speed);
        patch_Set = m(LV2_PATCH__Set);
        patch_Get = m(LV2_PATCH__Get);
        atom_Sequence = m(LV2_ATOM__Sequence);
        atom_eventTransfer = m(LV2_ATOM__eventTransfer);
        patch_property = m(LV2_PATCH__property);
        patch_value = m(LV2_PATCH__value);
        loadPatch = m(KORVANE__loadPatch);
        loadSequence = m(KORVANE__loadSequence);
        loadState = m(KORVANE__loadState);
        loadScale = m(KORVANE__loadScale);
        loadMapping = m(KORVANE__loadMapping);
        state = m(KORVANE__state);
        stateChunk = m(KORVANE__StateChunk);
        atom_Vector = m(LV2_ATOM__Vector);
        sequenceEdit = m(KORVANE__SequenceEdit);
        phraseView = m(KORVANE__PhraseView);
        field = m(KORVANE__field);
        step = m(KORVANE__step);
        stepNote = m(KORVANE__stepNote);
        stepOctave = m(KORVANE__stepOctave);
        stepPlay = m(KORVANE__stepPlay);
        stepStretch = m(KORVANE__stepStretch);
        phraseSteps = m(KORVANE__phraseSteps);
        phraseGate = m(KORVANE__phraseGate);
        phraseDirection = m(KORVANE__phraseDirection);
        currentPhrase = m(KORVANE__currentPhrase);
        copyPhrase = m(KORVANE__copyPhrase);
        pastePhrase = m(KORVANE__pastePhrase);
        nextPhrase = m(KORVANE__nextPhrase);
        stepValues = m(KORVANE__stepValues);
    }
    // The members have no initialisers: one added here holds an undefined value until the
    // constructor maps it too.
    LV2_URID atom_Blank, atom_Object, atom_Path, atom_Float, atom_Double, atom_Int, atom_Long, atom_Chunk, atom_URID;
    LV2_URID midi_Event;
    LV2_URID time_Position, time_bar, time_barBeat, time_beatsPerBar, time_beatUnit, time_beatsPerMinute,
        time_speed;
    LV2_URID patch_Set, patch_Get, patch_property, patch_value;
    // eventTransfer is the format that marks a whole atom passed between window and plugin, as
    // against format 0, a plain float.
    LV2_URID atom_Sequence, atom_eventTransfer;
    LV2_URID loadPatch, loadSequence, loadState, loadScale, loadMapping, state, stateChunk;
    LV2_URID atom_Vector, sequenceEdit, phraseView, field, step;
    LV2_URID stepNote, stepOctave, stepPlay, stepStretch, phraseSteps, phraseGate, phraseDirection, currentPhrase,
        copyPhrase, pastePhrase, nextPhrase, stepValues;
};

}  // namespace korvane
