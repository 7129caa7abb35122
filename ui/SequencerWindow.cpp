/*
 * The step sequencer's window is built from views bound to the controls of a TForm3, which does
 * the work. build() places them at fixed coordinates for the smallest window and records each one
 * with place(); resizeEvent() works out new positions from those records. User commands end in
 * changed(), which refreshes the views and then calls OnChange. A timer polls the form as well and
 * refreshes the views without that call.
 */
#include "ui/SequencerWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "ui/kit/Caption.h"

namespace korvane::ui {

namespace {

// The layout, in logical pixels: the row labels, sixteen columns, the Gate slider, then the
// column of Play, Steps, Tempo and the directions.
constexpr int kLabelLeft = 10, kLabelWidth = 46;
// Column 16 starts at 58 + 15 * 27 = 463 and ends at 488, just left of the Gate slider, which
// starts at 503 - 9 = 494.
constexpr int kFirstColumn = 58, kColumnPitch = 27, kColumnWidth = 25;
// These tops build on each other: the sliders end at 50 + 116 = 166, and the note displays start
// at 168. A change to one height means moving the rows below it.
constexpr int kPhraseTop = 12, kStepLedTop = 36, kSliderTop = 50, kSliderHeight = 116;
constexpr int kNoteDisplayTop = 168, kDisplayWidth = 26, kDisplayHeight = 15;
constexpr int kWheelTop = 186, kOctaveDisplayTop = 213;
constexpr int kPlayTop = 233, kStretchTop = 259;
constexpr int kGateCentre = 503, kGateTop = 26, kGateWidth = 18, kGateHeight = 254;
constexpr int kRightLeft = 520, kRightWidth = 74;
constexpr int kLedSize = 10;
constexpr int kDirectionSize = 15;

// Columns are numbered from 1, as in the form.
int columnLeft(int n) { return kFirstColumn + (n - 1) * kColumnPitch; }

}  // namespace

SequencerWindow::SequencerWindow(TForm3& form, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Korvane Step Sequencer"));
    // Smaller would clip the columns, Play, Steps and Tempo.
    setMinimumSize(kClientWidth, kClientHeight);
    // A hidden widget gets its resize event only when it is shown, so resizeEvent() finds the
    // panel that build() makes next.
    resize(kClientWidth, kClientHeight);
    build();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }

    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* copy = popupMenu1_->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("Copy1"));
    QObject::connect(copy, &QAction::triggered, this, [this] {
        form_.Copy1Click();
        changed();
    });
    QAction* paste = popupMenu1_->addAction(QStringLiteral("Paste"));
    paste->setObjectName(QStringLiteral("Paste1"));
    QObject::connect(paste, &QAction::triggered, this, [this] {
        form_.Paste1Click();
        changed();
    });

    // The tick only posts its changes; they are shown here once the device plays them.
    pollTimer_.setInterval(kPollIntervalMs);
    // This calls syncAll() and not changed(), so a poll does not itself call OnChange.
    QObject::connect(&pollTimer_, &QTimer::timeout, this, [this] {
        form_.poll();
        syncAll();
    });
    // The timer runs from construction on, whether or not the window is shown.
    pollTimer_.start();
    syncAll();
}

void SequencerWindow::build() {
    // One panel fills the window, and grows with it.
    panel_ = new kit::ScrewPanel(QString(), this);
    panel_->setObjectName(QStringLiteral("ScrewPanel1"));
    panel_->setGeometry(0, 0, kClientWidth, kClientHeight);
    panel_->setMinimumSize(kClientWidth, kClientHeight);
    QWidget* p = panel_;

    // The caption is returned so that place() can record it after it has been moved.
    const auto label = [p](const char* text, int left, int top, int width, Qt::Alignment align) {
        auto* c = new kit::Caption(QString::fromLatin1(text), p, width, 13);
        c->setAlignment(align);
        c->move(left, top);
        return c;
    };
    const Qt::Alignment rowLabel = Qt::AlignLeft | Qt::AlignVCenter;
    // This label is not recorded, because it stays at the top left at any window size.
    label("Phrase", kLabelLeft, kPhraseTop + 3, kLabelWidth, rowLabel);
    // Column 0 means no sideways shift. The label moves down by half the added height, which keeps
    // it beside the middle of the growing sliders.
    place(label("Note", kLabelLeft, kSliderTop + kSliderHeight / 2 - 6, kLabelWidth, rowLabel), 0, Grow::HalfDown);
    place(label("Octave", kLabelLeft, kWheelTop + 6, kLabelWidth, rowLabel), 0, Grow::Down);
    place(label("Play", kLabelLeft, kPlayTop + 3, kLabelWidth, rowLabel), 0, Grow::Down);
    place(label("Stretch", kLabelLeft, kStretchTop + 3, kLabelWidth, rowLabel), 0, Grow::Down);

    for (int n = 1; n <= kSteps; ++n) {
        // The views of a step are centred on this line: for step 1 it is 58 + 25 / 2 = 70, rounded
        // down.
        const int left = columnLeft(n), centre = left + kColumnWidth / 2;
        const StepColumnNames& names = kStepColumnNames[n - 1];
        TForm3::StepColumn& c = form_.column(n);

        auto* phrase = views_.adopt(new kit::LedSwitchButton(form_.phraseButton(n), p),
                             QString::fromLatin1(kPhraseButtonNames[n - 1]));
        phrase->move(centre - kit::LedSwitchButton::kWidth / 2, kPhraseTop);
        place(phrase, n, Grow::None);
        // The number is a child of the button, so it moves along with it and needs no place() of
        // its own.
        auto* number = new kit::Caption(QString::number(n), phrase, kit::LedSwitchButton::kWidth, 10);
        number->setColor(0xFFFFFF);
        // Without this the caption would catch clicks meant for the button beneath it.
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        number->move(0, 9);

        auto* led = views_.adopt(new kit::LedLamp(c.MMLED, p, kLedSize), QString::fromLatin1(names.led));
        led->move(centre - kLedSize / 2, kStepLedTop);
        place(led, n, Grow::None);

        auto* slider = views_.adopt(new kit::Slider(c.MMSlider, p, 16, kSliderHeight), QString::fromLatin1(names.slider));
        slider->move(centre - 8, kSliderTop);
        place(slider, n, Grow::Taller);
        // The note and octave displays are handed over as const, so the view cannot change the
        // form's field through that reference.
        auto* note = views_.adopt(new kit::EditField(std::as_const(c.NoteDisplay), p, kit::EditField::Look::RedOnBlack),
                           QString::fromLatin1(names.noteDisplay));
        note->setGeometry(centre - kDisplayWidth / 2, kNoteDisplayTop, kDisplayWidth, kDisplayHeight);
        place(note, n, Grow::Down);

        auto* wheel = views_.adopt(new kit::Knob(c.MMWheel, p), QString::fromLatin1(names.wheel));
        wheel->move(centre - kit::Knob::kSize / 2, kWheelTop);
        place(wheel, n, Grow::Down);
        auto* octave = views_.adopt(new kit::EditField(std::as_const(c.OctaveDisplay), p, kit::EditField::Look::RedOnBlack),
                             QString::fromLatin1(names.octaveDisplay));
        octave->setGeometry(centre - kDisplayWidth / 2, kOctaveDisplayTop, kDisplayWidth, kDisplayHeight);
        place(octave, n, Grow::Down);

        auto* play = views_.adopt(new kit::LedSwitchButton(c.Play, p), QString::fromLatin1(names.play));
        play->move(centre - kit::LedSwitchButton::kWidth / 2, kPlayTop);
        place(play, n, Grow::Down);
        auto* stretch = views_.adopt(new kit::LedSwitchButton(c.Stretch, p), QString::fromLatin1(names.stretch));
        stretch->move(centre - kit::LedSwitchButton::kWidth / 2, kStretchTop);
        place(stretch, n, Grow::Down);
    }

    place(label("Gate", kGateCentre - 20, kGateTop - 15, 40, Qt::AlignCenter), kRightSide, Grow::None);
    auto* gate = views_.adopt(new kit::Slider(form_.GateSlider1, p, kGateWidth, kGateHeight),
                       QStringLiteral("GateSlider1"));
    gate->move(kGateCentre - kGateWidth / 2, kGateTop);
    place(gate, kRightSide, Grow::Taller);

    const int centre = kRightLeft + kRightWidth / 2;
    place(label("Play", kRightLeft, 10, kRightWidth, Qt::AlignCenter), kRightSide, Grow::None);
    auto* play = views_.adopt(new kit::LedSwitchButton(form_.LEDButton20, p, 32, 22), QStringLiteral("LEDButton20"));
    play->move(centre - 16, 24);
    place(play, kRightSide, Grow::None);

    place(label("Steps", kRightLeft, 52, kRightWidth, Qt::AlignCenter), kRightSide, Grow::None);
    // Red digits on black, three cells (up to 280).
    auto* steps = views_.adopt(new kit::LedSpin(form_.MMledspin2, 3, p), QStringLiteral("MMledspin2"));
    steps->setLitColor(kRed);
    steps->move(centre - steps->width() / 2, 66);
    place(steps, kRightSide, Grow::None);
    place(label("Tempo", kRightLeft, 94, kRightWidth, Qt::AlignCenter), kRightSide, Grow::None);
    auto* tempo = views_.adopt(new kit::LedSpin(form_.MMLedspin1, 3, p), QStringLiteral("MMLedspin1"));
    tempo->setLitColor(kRed);
    tempo->move(centre - tempo->width() / 2, 108);
    place(tempo, kRightSide, Grow::None);

    // The direction group, in the order the window lists them.
    struct DirectionRow {
        Direction d;
        const char* name;
        const char* caption;
    };
    // The object names do not follow the window's order: Reverse is HemisphereButton3 and
    // Alternate is HemisphereButton2. Each name must stay with its direction.
    constexpr DirectionRow kRows[] = {
        {Direction::Forward, "HemisphereButton1", "Forward"},
        {Direction::Reverse, "HemisphereButton3", "Reverse"},
        {Direction::Alternate, "HemisphereButton2", "Alternate"},
        {Direction::Random, "HemisphereButton4", "Random"},
    };
    int top = 144;
    for (const DirectionRow& r : kRows) {
        // The click handler runs long after this loop, so it captures its own copy of the
        // direction.
        const Direction d = r.d;
        auto* b = views_.adopt(new kit::HemisphereButton(form_.directionButton(d), [this, d] { form_.pressDirection(d); }, p,
                                                  kDirectionSize),
                        QString::fromLatin1(r.name));
        b->move(kRightLeft, top);
        place(b, kRightSide, Grow::None);
        place(label(r.caption, kRightLeft + kDirectionSize + 4, top + 1, kRightWidth - kDirectionSize - 4,
                    Qt::AlignLeft | Qt::AlignVCenter),
              kRightSide, Grow::None);
        top += 22;
    }
}

void SequencerWindow::syncAll() {
    views_.syncAll();
}

void SequencerWindow::changed() {
    syncAll();
    if (OnChange) OnChange();
}

// Call this only once the widget has its final size and position for the smallest window, because
// the geometry at this moment becomes the base of every later resize.
void SequencerWindow::place(QWidget* widget, int column, Grow grow) {
    placed_.push_back({widget, widget->geometry(), column, grow});
}

void SequencerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The size is never taken below the minimum, so dx and dy below do not become negative.
    const QSize size = this->size().expandedTo(minimumSize());
    panel_->resize(size);
    // Added width spreads the step columns apart and moves the Gate and the right-hand column
    // with the window's edge; added height makes the note sliders and the Gate taller and moves
    // the rows below them down.
    const int dx = size.width() - kClientWidth, dy = size.height() - kClientHeight;
    // Each position is computed from the recorded base and not from the current one. Rounding
    // therefore does not add up over many resizes, and shrinking the window restores the original
    // layout.
    for (const Placed& p : placed_) {
        QRect r = p.base;
        // With dx = 160, the right-hand side moves by 160, column 1 by 0, column 2 by 10 and
        // column 16 by 150. The product is taken before the division, so small widths are not
        // lost: with dx = 10, column 16 still moves by 9.
        if (p.column == kRightSide) r.translate(dx, 0);
        else if (p.column > 0) r.translate((p.column - 1) * dx / kSteps, 0);
        switch (p.grow) {
            case Grow::None: break;
            case Grow::Down: r.translate(0, dy); break;
            case Grow::HalfDown: r.translate(0, dy / 2); break;
            case Grow::Taller: r.setHeight(r.height() + dy); break;
        }
        // The fixed size has to change first, because setGeometry() is held to a widget's size
        // limits and an earlier resize has already fixed them.
        if (p.grow == Grow::Taller) p.widget->setFixedSize(r.size());
        p.widget->setGeometry(r);
    }
}

// The form is told before changed() runs, so the views and OnChange see its state after closing.
void SequencerWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    form_.FormClose();
    changed();
}

void SequencerWindow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    popupMenu1_->popup(event->globalPos());
}

}  // namespace korvane::ui
