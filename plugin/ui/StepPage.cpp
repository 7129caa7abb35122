/*
 * Shows one phrase of sixteen steps and turns the user's changes into edits. The models live in
 * the page and the widgets are views over them: a change by the user runs the model's handler,
 * which refreshes the texts or colours that depend on it and passes the edit to the callback
 * through userEdit. Reports come in by show(), which writes the same models with fromPlugin_ set,
 * so that the same handlers run without sending anything back. Lamp colours follow from the
 * phrase's length and the step playing, and syncAll() brings the views up to date after the models
 * change.
 */
#include "plugin/ui/StepPage.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "controls/PanelLayout.h"
#include "midi/Tuning.h"
#include "sequencer/StepNames.h"
#include "ui/kit/Caption.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Knob.h"
#include "ui/kit/LedSpin.h"
#include "ui/kit/LedSwitch.h"
#include "ui/kit/RoundButton.h"
#include "ui/kit/ScrewPanel.h"
#include "ui/kit/Slider.h"

namespace korvane::plugin_ui {

namespace {

// The sequencer window's rows in the panel's width: the row labels, sixteen columns, the Gate;
// below them the phrase's length and direction.
constexpr int kLeft = 50, kPitch = 27, kWidth = 25;
// Each row starts below the end of the one above: the slider ends at 60 + 110 = 170 and the name
// field starts at 172, ends at 187 and leaves the knob to start at 190.
constexpr int kPhraseTop = 22, kLampTop = 46, kSliderTop = 60, kSliderHeight = 110;
constexpr int kNoteTop = 172, kKnobTop = 190, kOffsetTop = 217, kPlayTop = 237, kStretchTop = 263;
constexpr int kFieldWidth = 26, kFieldHeight = 15;
// The sixteenth column ends at 50 + 15 * 27 + 25 = 480, so the gate slider stands 11 pixels clear
// of it, and its bottom, 284, stays above the lower row at 300.
constexpr int kGateLeft = 491, kGateTop = 36, kGateHeight = 248;
constexpr int kLowerTop = 300;
// The front panel's area, which the page covers.
constexpr int kPanelWidth = kPanelClientWidth, kPanelHeight = kPanelClientHeight - kStatusBarHeight;

// In the tick's order, as the window lists them.
struct DirectionRow {
    int index;  // into the tick's order: Forward, Alternate, Reverse, Random
    const char* name;
};
// The rows may change places, but an index must stay with its name: it picks the model in
// directions_, is the value sent with the edit and is what show() compares with the report.
constexpr DirectionRow kDirectionRows[] = {{0, "Forward"}, {2, "Reverse"}, {1, "Alternate"}, {3, "Random"}};

}  // namespace

StepPage::StepPage(std::function<void(Edit, int, int32_t)> edit, QWidget* parent)
    : QWidget(parent),
      edit_(std::move(edit)),
      directionGroup_{&directions_[0], &directions_[1], &directions_[2], &directions_[3]},
      views_([this] { views_.syncAll(); }) {
    setObjectName(QStringLiteral("StepPage"));
    for (int n = 1; n <= kViewSteps; ++n) {
        Column& c = columns_[n - 1];
        // show() sets only the note, so the name beside it follows a report through this handler
        // too.
        c.note.OnChange = [this, n, &c] {
            c.noteName = noteName(c.note.Value());
            userEdit(Edit::kNote, n, c.note.Value());
        };
        // The text shows the distance from the middle position 3, so 5 reads as two octaves up,
        // while the edit carries the position itself.
        c.octave.OnChange = [this, n, &c] {
            c.offset = signedText(c.octave.Value() - 3);
            userEdit(Edit::kOctave, n, c.octave.Value());
        };
        // A switch's handler sees the state before the press.
        c.play.OnClick = [this, n, &c] { userEdit(Edit::kPlay, n, c.play.StateOn() ? 0 : 1); };
        c.stretch.OnClick = [this, n, &c] { userEdit(Edit::kStretch, n, c.stretch.StateOn() ? 0 : 1); };
        // No handler has run yet, so the texts for the starting positions, note 13 and octave 3,
        // are filled in here.
        c.noteName = noteName(c.note.Value());
        c.offset = signedText(0);
        c.note.Loaded();
        c.octave.Loaded();
        c.play.Loaded();
        c.stretch.Loaded();
    }
    for (int p = 1; p <= kViewSteps; ++p) {
        // They do not toggle: the plugin's report lights them.
        phrases_[p - 1] = LedSwitch(kRed, p == 1, LedSwitch::Press::Stays);
        // Set after the assignment above, which replaces the whole switch together with its
        // handler. The phrase number travels as the value, with step 0.
        phrases_[p - 1].OnClick = [this, p] { userEdit(Edit::kPhrase, 0, p); };
        phrases_[p - 1].Loaded();
    }
    steps_.OnChange = [this] {
        colourLamps();
        userEdit(Edit::kSteps, 0, steps_.Value());
    };
    gate_.OnChange = [this] { userEdit(Edit::kGate, 0, gate_.Value()); };
    for (int i = 0; i < 4; ++i)
        directions_[i].OnClick = [this, i] {
            // Unlike the phrase buttons, the choice shows at once: all four go dark, then the
            // chosen one lights.
            for (RoundButton& b : directions_) b.Color = kMaroon;
            directions_[i].Color = kRed;
            userEdit(Edit::kDirection, 0, i);
        };
    // Forward stands until the first report. The fields are set directly, so no handler runs and
    // no edit goes out.
    directions_[0].Down = true;
    directions_[0].Color = kRed;
    steps_.Loaded();
    gate_.Loaded();
    colourLamps();
    build();
    // As the sequencer window's pop-up menu: the clipboard is the plugin's.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("stepMenu"));
    QObject::connect(menu_->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
                     [this] { userEdit(Edit::kCopy, 0, 0); });
    QObject::connect(menu_->addAction(QStringLiteral("Paste")), &QAction::triggered, this,
                     [this] { userEdit(Edit::kPaste, 0, 0); });
    views_.syncAll();
}

// Accepting the event keeps it from going on to the parent widget. popup() returns at once; the
// chosen action's signal sends the edit later.
void StepPage::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    menu_->popup(event->globalPos());
}

void StepPage::build() {
    setFixedSize(kPanelWidth, kPanelHeight);
    auto* panel = new kit::ScrewPanel(QStringLiteral("Sequencer Steps"), this);
    panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    QWidget* p = panel;
    const auto label = [p](const char* text, int left, int top, int width, Qt::Alignment align) {
        auto* c = new kit::Caption(QString::fromLatin1(text), p, width, 13);
        c->setAlignment(align);
        c->move(left, top);
        return c;
    };
    const Qt::Alignment row = Qt::AlignLeft | Qt::AlignVCenter;
    label("Phrase", 6, kPhraseTop + 3, 44, row);
    label("Note", 6, kSliderTop + kSliderHeight / 2 - 6, 44, row);
    label("Octave", 6, kKnobTop + 6, 44, row);
    label("Play", 6, kPlayTop + 3, 44, row);
    label("Stretch", 6, kStretchTop + 3, 44, row);

    for (int n = 1; n <= kViewSteps; ++n) {
        Column& c = columns_[n - 1];
        // The column's middle, 62 for step 1 and 467 for step 16; each widget below is moved left
        // by half its own width to sit on it.
        const int centre = kLeft + (n - 1) * kPitch + kWidth / 2;
        const QString number = QString::number(n);
        auto* phrase = views_.adopt(new kit::LedSwitchButton(phrases_[n - 1], p), "phrase" + number);
        phrase->move(centre - kit::LedSwitchButton::kWidth / 2, kPhraseTop);
        auto* caption = new kit::Caption(number, phrase, kit::LedSwitchButton::kWidth, 10);
        caption->setColor(0xFFFFFF);
        // Clicks on the number go through to the button it lies on.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->move(0, 9);
        views_.adopt(new kit::LedLamp(c.lamp, p, 10), "lamp" + number)->move(centre - 5, kLampTop);
        views_.adopt(new kit::Slider(c.note, p, 16, kSliderHeight), "note" + number)->move(centre - 8, kSliderTop);
        // Passed as const, since the text is derived from the slider's position and the field must
        // not write it.
        views_.adopt(new kit::EditField(std::as_const(c.noteName), p, kit::EditField::Look::RedOnBlack), "noteName" + number)
            ->setGeometry(centre - kFieldWidth / 2, kNoteTop, kFieldWidth, kFieldHeight);
        views_.adopt(new kit::Knob(c.octave, p), "octave" + number)->move(centre - kit::Knob::kSize / 2, kKnobTop);
        views_.adopt(new kit::EditField(std::as_const(c.offset), p, kit::EditField::Look::RedOnBlack), "offset" + number)
            ->setGeometry(centre - kFieldWidth / 2, kOffsetTop, kFieldWidth, kFieldHeight);
        views_.adopt(new kit::LedSwitchButton(c.play, p), "play" + number)
            ->move(centre - kit::LedSwitchButton::kWidth / 2, kPlayTop);
        views_.adopt(new kit::LedSwitchButton(c.stretch, p), "stretch" + number)
            ->move(centre - kit::LedSwitchButton::kWidth / 2, kStretchTop);
    }

    label("Gate", kGateLeft - 11, kGateTop - 15, 40, Qt::AlignCenter);
    views_.adopt(new kit::Slider(gate_, p, 18, kGateHeight), QStringLiteral("gate"))->move(kGateLeft, kGateTop);

    label("Steps", 50, kLowerTop, 50, Qt::AlignCenter);
    auto* steps = views_.adopt(new kit::LedSpin(steps_, 2, p), QStringLiteral("steps"));
    steps->setLitColor(kRed);
    steps->move(75 - steps->width() / 2, kLowerTop + 15);
    int left = 140;
    for (const DirectionRow& r : kDirectionRows) {
        // The model goes by index, not by place on the screen: the second button, Reverse, drives
        // directions_[2].
        const int i = r.index;
        auto* b = views_.adopt(new kit::HemisphereButton(directions_[i], [this, i] { pressRoundButton(directionGroup_, i); },
                                                         p, 15),
                               QString::fromLatin1(r.name).toLower());
        b->move(left, kLowerTop + 17);
        label(r.name, left + 19, kLowerTop + 18, 70, row);
        left += 90;
    }
}

// The step is 1..16, or 0 for an edit of the whole phrase. Without the flag each report would come
// back as edits; an empty callback is skipped because calling it would throw.
void StepPage::userEdit(Edit what, int step, int32_t value) {
    if (!fromPlugin_ && edit_) edit_(what, step, value);
}

void StepPage::show(const PhraseView& v) {
    fromPlugin_ = true;
    for (int s = 0; s < kViewSteps; ++s) {
        Column& c = columns_[s];
        c.note.setValue(v.note[s]);
        c.octave.setValue(v.octave[s]);
        c.play.setStateOn(v.play[s]);
        c.stretch.setStateOn(v.stretch[s]);
    }
    for (int p = 1; p <= kViewSteps; ++p) {
        LedSwitch& b = phrases_[p - 1];
        // A phrase counts as queued only while playing and when it differs from the current one.
        // Playing 2 with 5 next lights 2 red and 5 aqua; once stopped, only 2 is lit.
        const bool queued = v.playing && p == v.next && p != v.phrase;
        b.setColorOn(queued ? kAqua : kRed);
        b.setStateOn(p == v.phrase || queued);
    }
    steps_.setValue(v.steps);
    gate_.setValue(v.gate);
    for (int i = 0; i < 4; ++i) {
        directions_[i].Down = i == v.direction;
        directions_[i].Color = i == v.direction ? kRed : kMaroon;
    }
    fromPlugin_ = false;
    colourLamps();
    views_.syncAll();
}

// Kept in lit_ so that a later change of length or a new report recolours the lamps around the
// same step; 0 matches no column.
void StepPage::lightStep(int step) {
    lit_ = step;
    colourLamps();
    views_.syncAll();
}

// The playing step is tested first, so it is lime even beyond the length. With 8 steps and step 3
// playing, 3 is lime, the rest of 1..8 red and 9..16 maroon.
void StepPage::colourLamps() {
    // Maroon beyond the phrase's length, red within it, lime for the step playing.
    for (int n = 1; n <= kViewSteps; ++n)
        columns_[n - 1].lamp.Color = n == lit_ ? kLime : n <= steps_.Value() ? kRed : kMaroon;
}

// The note positions stay as they are, so no handler would refresh the names and no edit is due.
void StepPage::setTuning(int32_t tuning) {
    tuning_ = tuning;
    for (Column& c : columns_) c.noteName = noteName(c.note.Value());
    views_.syncAll();
}

std::string StepPage::noteName(int32_t position) const {
    // The table's own names; in another tuning the key a position plays at octave +0 (a
    // Scala tuning's degrees are the plugin's alone, so its keys are named as in equal
    // temperament).
    if (tuning_ == 1) return std::string(tableNoteName(position));
    Tuning equal;
    equal.kind = TuningKind::Equal;
    // Positions 1..37 become keys 50..86; the starting position 13 gives key 62.
    return keyLabel(equal, position + 49);
}

}  // namespace korvane::plugin_ui
