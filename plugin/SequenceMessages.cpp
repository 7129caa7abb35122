/*
 * Packs the two messages between the plugin and its window into LV2 atom objects and unpacks them:
 * the view of the current phrase, and a single edit. Each writer has a reader that looks up the
 * same keys, so the two change together. Writers report whether every part fitted; readers check
 * the type and size of each part and return nothing when one is missing or the object is of
 * another kind.
 */
#include "plugin/SequenceMessages.h"

#include <lv2/atom/util.h>

namespace korvane {

namespace {

// Per step, in the view's vector: note, octave, Play, Stretch.
constexpr int kPerStep = 4;
constexpr int kStepValues = kViewSteps * kPerStep;

// Only an Int atom passes, with no conversion from Long or Float; on false, out keeps its old
// value.
bool intOf(const Uris& u, const LV2_Atom* a, int32_t& out) {
    if (a == nullptr || a->type != u.atom_Int || a->size < sizeof(int32_t)) return false;
    out = reinterpret_cast<const LV2_Atom_Int*>(a)->body;
    return true;
}

bool forgeInt(LV2_Atom_Forge& f, LV2_URID key, int32_t v) {
    return lv2_atom_forge_key(&f, key) && lv2_atom_forge_int(&f, v);
}

}  // namespace

// False means the object is incomplete; writeNotify then leaves the view marked as not shown and
// tries again in a later block.
bool forgePhraseView(LV2_Atom_Forge& f, const Uris& u, const PhraseView& v) {
    int32_t values[kStepValues];
    for (int s = 0; s < kViewSteps; ++s) {
        // Steps lie one after another, four values each: the octave of step 2 is at 2 * 4 + 1 = 9.
        values[s * kPerStep] = v.note[s];
        values[s * kPerStep + 1] = v.octave[s];
        values[s * kPerStep + 2] = v.play[s];
        values[s * kPerStep + 3] = v.stretch[s];
    }
    LV2_Atom_Forge_Frame obj;
    if (!lv2_atom_forge_object(&f, &obj, 0, u.phraseView)) return false;
    // The chain stops at the first write that fails. The stepPlay key, which names a step's field
    // in an edit, carries the playing flag here.
    const bool ok = forgeInt(f, u.currentPhrase, v.phrase) && forgeInt(f, u.nextPhrase, v.next) &&
                    forgeInt(f, u.phraseSteps, v.steps) && forgeInt(f, u.phraseGate, v.gate) &&
                    forgeInt(f, u.phraseDirection, v.direction) && forgeInt(f, u.stepPlay, v.playing) &&
                    lv2_atom_forge_key(&f, u.stepValues) &&
                    lv2_atom_forge_vector(&f, sizeof(int32_t), u.atom_Int, kStepValues, values);
    // Popped even after a failed write, because the forge keeps a pointer to obj, which is gone
    // once this function returns.
    lv2_atom_forge_pop(&f, &obj);
    return ok;
}

bool forgeSequenceEdit(LV2_Atom_Forge& f, const Uris& u, const SequenceEdit& e) {
    LV2_Atom_Forge_Frame obj;
    if (!lv2_atom_forge_object(&f, &obj, 0, u.sequenceEdit)) return false;
    const bool ok = lv2_atom_forge_key(&f, u.field) && lv2_atom_forge_urid(&f, e.field) &&
                    forgeInt(f, u.step, e.step) && forgeInt(f, u.patch_value, e.value);
    lv2_atom_forge_pop(&f, &obj);
    return ok;
}

std::optional<PhraseView> readPhraseView(const Uris& u, const LV2_Atom_Object* obj) {
    if (obj->body.otype != u.phraseView) return std::nullopt;
    const LV2_Atom *phrase = nullptr, *next = nullptr, *steps = nullptr, *gate = nullptr, *direction = nullptr,
                   *playing = nullptr, *values = nullptr;
    // A key the object lacks leaves its pointer null, which the checks below turn into a refusal;
    // the 0 ends the list.
    lv2_atom_object_get(obj, u.currentPhrase, &phrase, u.nextPhrase, &next, u.phraseSteps, &steps, u.phraseGate, &gate,
                        u.phraseDirection, &direction, u.stepPlay, &playing, u.stepValues, &values, 0);
    PhraseView v;
    int32_t on = 0;
    if (!intOf(u, phrase, v.phrase) || !intOf(u, next, v.next) || !intOf(u, steps, v.steps) ||
        !intOf(u, gate, v.gate) || !intOf(u, direction, v.direction) || !intOf(u, playing, on))
        return std::nullopt;
    v.playing = on != 0;
    if (values == nullptr || values->type != u.atom_Vector) return std::nullopt;
    const auto* vec = reinterpret_cast<const LV2_Atom_Vector*>(values);
    // An atom's size leaves out its own header, so it is the vector body plus the values.
    // Demanding it exactly keeps the loop below inside the data.
    if (vec->body.child_type != u.atom_Int || vec->body.child_size != sizeof(int32_t) ||
        values->size != sizeof(LV2_Atom_Vector_Body) + kStepValues * sizeof(int32_t))
        return std::nullopt;
    const auto* n = static_cast<const int32_t*>(LV2_ATOM_CONTENTS_CONST(LV2_Atom_Vector, vec));
    for (int s = 0; s < kViewSteps; ++s) {
        v.note[s] = n[s * kPerStep];
        v.octave[s] = n[s * kPerStep + 1];
        v.play[s] = n[s * kPerStep + 2] != 0;
        v.stretch[s] = n[s * kPerStep + 3] != 0;
    }
    return v;
}

std::optional<SequenceEdit> readSequenceEdit(const Uris& u, const LV2_Atom_Object* obj) {
    if (obj->body.otype != u.sequenceEdit) return std::nullopt;
    const LV2_Atom *field = nullptr, *step = nullptr, *value = nullptr;
    lv2_atom_object_get(obj, u.field, &field, u.step, &step, u.patch_value, &value, 0);
    SequenceEdit e;
    if (field == nullptr || field->type != u.atom_URID || field->size < sizeof(LV2_URID)) return std::nullopt;
    e.field = reinterpret_cast<const LV2_Atom_URID*>(field)->body;
    // The step is required even for fields that do not use it, such as the phrase's, so a writer
    // must send it with every edit.
    if (!intOf(u, step, e.step) || !intOf(u, value, e.value)) return std::nullopt;
    return e;
}

}  // namespace korvane
