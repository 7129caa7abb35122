// The kit's widgets drive their models as a user would, and show what the models hold.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "ui/kit/Caption.h"
#include "ui/kit/Knob.h"
#include "ui/kit/LedDisplay.h"
#include "ui/kit/LedFont.h"
#include "ui/kit/LedSpin.h"
#include "ui/kit/LedSwitch.h"
#include "ui/kit/RoundButton.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ScrewPanel.h"

namespace korvane::kit {
namespace {

// Sends synthetic mouse, key, wheel and help events to the kit's widgets, then checks the model
// behind them and the text or pixels they show. A test builds the model first and hands it to the
// widget by reference, so the model outlives the widget; a counter or list filled by a handler
// shows how often an input took effect. Events are delivered synchronously, so the next line can
// check the result. The wheel helper sends its event straight to the widget, with delta in eighths
// of a degree: 120 is one notch of an ordinary wheel.
void wheel(QWidget& w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(12, 12), w.mapToGlobal(QPointF(12, 12)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

// The step is a hundredth of the range with the fraction dropped: 32768 / 100 gives 327. An arrow
// moves one step, Shift cuts that to a single position, and Home and End go to the limits, so the
// values run 16384, 16711, 16710, 32768 and 0.
TEST(KnobTest, KeysWheelAndDragStepThePositionWithinTheRange) {
    RangeControl model(0, 32768, 16384);
    model.Loaded();
    int changes = 0;
    // Attached after Loaded(), so the counter holds just the changes made through the knob.
    model.OnChange = [&] { ++changes; };
    Knob knob(model, nullptr);
    knob.show();
    ASSERT_EQ(knob.size(), QSize(25, 25));
    EXPECT_EQ(knob.step(), 327);

    QTest::keyClick(&knob, Qt::Key_Up);
    EXPECT_EQ(model.Value(), 16384 + 327);
    QTest::keyClick(&knob, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model.Value(), 16384 + 326);
    QTest::keyClick(&knob, Qt::Key_End);
    EXPECT_EQ(model.Value(), 32768);
    const int before = changes;
    QTest::keyClick(&knob, Qt::Key_PageUp);  // already at the end: no change, no handler
    EXPECT_EQ(changes, before);
    QTest::keyClick(&knob, Qt::Key_Home);
    EXPECT_EQ(model.Value(), 0);

    wheel(knob, 120);
    EXPECT_EQ(model.Value(), 327);
    wheel(knob, 60);  // half a notch waits for the other half
    EXPECT_EQ(model.Value(), 327);
    // The two halves add up to 120 and release one whole step: 327 + 327 = 654. Without the
    // carried remainder a wheel that reports small angles could not move the knob.
    wheel(knob, 60);
    EXPECT_EQ(model.Value(), 654);

    // Dragging the whole span up covers the whole range; down past the end stops at the minimum.
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    // The press finds the knob at 654, so a full span up asks for more than 32768 and is cut to
    // the maximum. The next move, far below the press, is cut to 0 in the same way.
    QTest::mouseMove(&knob, QPoint(12, 12 - knob.dragSpan()));
    EXPECT_EQ(model.Value(), 32768);
    QTest::mouseMove(&knob, QPoint(12, 12 + 2 * knob.dragSpan()));
    EXPECT_EQ(model.Value(), 0);
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12 + 2 * knob.dragSpan()));
}

// While dragged the knob shows its value beside it, and only then; on hover its tooltip gives the
// caption and the value.
TEST(KnobTest, ADragShowsTheValueInAPopUpAndHoverGivesCaptionAndValue) {
    RangeControl model(0, 100, 50);
    model.Loaded();
    Knob knob(model, nullptr);
    knob.show();
    EXPECT_EQ(knob.toolTipText(), "50") << "without a caption or a value text, the plain position";
    knob.Caption = "Cut-off";
    knob.ValueText = [&] { return QString("CUTOFF : %1%").arg(model.Value()); };
    EXPECT_EQ(knob.toolTipText(), "Cut-off\nCUTOFF : 50%");
    EXPECT_EQ(knob.valuePopup(), nullptr);

    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    // The pop-up is null until the first drag makes it, and the lines below dereference it, hence
    // ASSERT. After the release it is kept and hidden, so isVisible() can still be asked.
    ASSERT_NE(knob.valuePopup(), nullptr);
    EXPECT_TRUE(knob.valuePopup()->isVisible());
    EXPECT_EQ(knob.valuePopup()->text(), "CUTOFF : 50%");
    // Above the knob, centred on it.
    const QRect popup = knob.valuePopup()->geometry();
    const QPoint centre = knob.mapToGlobal(QPoint(12, 0));
    // The knob's top centre was mapped to screen coordinates because the pop-up's geometry is
    // given in them. One pixel of slack covers widths that do not halve evenly.
    EXPECT_LT(popup.bottom(), centre.y());
    EXPECT_LE(std::abs(popup.center().x() - centre.x()), 1);

    // A quarter of the span is a quarter of the range: 50 + 25 = 75. The key press further down
    // adds a step of one, which gives the 76% in the tooltip.
    QTest::mouseMove(&knob, QPoint(12, 12 - knob.dragSpan() / 4));
    EXPECT_EQ(model.Value(), 75);
    EXPECT_EQ(knob.valuePopup()->text(), "CUTOFF : 75%");
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12 - knob.dragSpan() / 4));
    EXPECT_FALSE(knob.valuePopup()->isVisible());
    // A key or the wheel moves it without a pop-up: the tooltip and the display say the value.
    QTest::keyClick(&knob, Qt::Key_Up);
    EXPECT_FALSE(knob.valuePopup()->isVisible());
    // A right-button press is no drag.
    QTest::mousePress(&knob, Qt::RightButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_FALSE(knob.valuePopup()->isVisible());
    QTest::mouseRelease(&knob, Qt::RightButton, Qt::NoModifier, QPoint(12, 12));

    // Sent directly, so the test need not wait for the hover delay. The tooltip belongs to the
    // whole application, so it is hidden again afterwards.
    QHelpEvent hover(QEvent::ToolTip, QPoint(12, 12), knob.mapToGlobal(QPoint(12, 12)));
    QApplication::sendEvent(&knob, &hover);
    EXPECT_EQ(QToolTip::text(), "Cut-off\nCUTOFF : 76%");
    QToolTip::hideText();
}

// A hundredth of a range of 6 would round down to 0, so the step is held at 1. The sweep of 270
// degrees gives 45 degrees to a position, which puts 0 at -135 + 3 * 45 = 0.
TEST(KnobTest, SmallRangesMoveOnePositionPerStepAndTheHandleSpansTheSweep) {
    RangeControl model(-3, 3, 0);
    model.Loaded();
    Knob knob(model, nullptr);
    EXPECT_EQ(knob.step(), 1);
    EXPECT_DOUBLE_EQ(knob.handleAngle(-3), -135.0);
    EXPECT_DOUBLE_EQ(knob.handleAngle(0), 0.0);
    EXPECT_DOUBLE_EQ(knob.handleAngle(3), 135.0);
    knob.show();
    QTest::keyClick(&knob, Qt::Key_Right);
    EXPECT_EQ(model.Value(), 1);
    // A drag of a few pixels does not move a knob of seven positions.
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QTest::mouseMove(&knob, QPoint(12, 9));
    EXPECT_EQ(model.Value(), 1);
    // One position costs a sixth of the span, counted from the press at y = 12. The extra pixel
    // makes up for the fraction that the integer division drops.
    QTest::mouseMove(&knob, QPoint(12, 12 - knob.dragSpan() / 6 - 1));
    EXPECT_EQ(model.Value(), 2);
    QTest::mouseRelease(&knob, Qt::LeftButton);
}

TEST(LedSwitchTest, ClickRunsTheHandlerWithTheOldStateThenToggles) {
    LedSwitch model(kLime);
    model.Loaded();
    std::vector<bool> seen;
    // Records the state as the handler finds it: false then true for two clicks. A toggle ahead of
    // the handler would give true then false.
    model.OnClick = [&] { seen.push_back(model.StateOn()); };
    LedSwitchButton button(model, nullptr);
    int actions = 0;
    button.OnUserAction = [&] { ++actions; };
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    // A release outside the switch takes the click back.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(model.StateOn());
    // The mouse click and the Space key count as user actions; the press released at (100, 100)
    // does not.
    EXPECT_EQ(actions, 2);
}

TEST(CaptionTest, AClickRunsTheModelsHandlerAndPlainTextDoesNothing) {
    Label model("Label2", "Octave");
    model.Loaded();
    int clicks = 0;
    model.OnClick = [&] { ++clicks; };
    Caption caption(model, nullptr, 50);
    caption.show();
    EXPECT_EQ(caption.text(), "Octave");
    QTest::mouseClick(&caption, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    Caption plain(QStringLiteral("Retrigger"), nullptr, 50);
    QTest::mouseClick(&plain, Qt::LeftButton);
    EXPECT_EQ(plain.text(), "Retrigger");
}

// The width is 26 cells of 11 pixels plus 4: 26 * 11 + 4 = 290. Shorter text is padded to the 26
// cells, so the 12 characters here are followed by 14 blanks, and longer text is cut.
TEST(LedDisplayTest, ShowsTheModelsCellsAtItsFixedSize) {
    LedLabel model("KORVANE V3.0");
    LedDisplay display(model, nullptr);
    EXPECT_EQ(display.size(), QSize(290, 17));
    EXPECT_EQ(display.shownText(), QString("KORVANE V3.0").leftJustified(26));
    model.setCaption("OSC2 TUNING: +12 SEMITONES and more");
    EXPECT_EQ(display.shownText(), "OSC2 TUNING: +12 SEMITONES");
}

TEST(LedFontTest, EveryCodeFrom33To103HasAGlyphAndOthersAreBlank) {
    const auto blank = [](char c) {
        const LedGlyph g = ledGlyph(c);
        for (uint8_t col : g.columns)
            if (col) return false;
        return true;
    };
    for (int c = 33; c <= 103; ++c) EXPECT_FALSE(blank(static_cast<char>(c))) << c;
    // 'h' is code 104, the first past the drawn range. 0xC3 is negative where char is signed, so
    // the lookup has to bound the code at both ends.
    for (char c : {' ', 'h', 'z', '~', '\t', static_cast<char>(0xC3)}) EXPECT_TRUE(blank(c)) << int(c);
    // Seven rows only: bit 7 is never lit.
    for (int c = 32; c <= 103; ++c)
        for (uint8_t col : ledGlyph(static_cast<char>(c)).columns) EXPECT_EQ(col & 0x80, 0) << c;
}

TEST(ScrewPanelTest, PressesOnTheBackgroundReachItButNotThoseOnItsControls) {
    // Declared before its child so that the display is destroyed first and detaches itself. In the
    // other order the panel would delete an object that lives on the stack.
    ScrewPanel panel(QStringLiteral("Global"), nullptr);
    panel.resize(317, 89);
    LedLabel text("X");
    LedDisplay display(text, &panel);
    // The display covers y 64 to 80 of the panel, so the click at (200, 30) meets bare background.
    display.move(13, 64);
    std::vector<std::pair<char, Qt::MouseButton>> seen;
    panel.OnMouseDown = [&](Qt::MouseButton b) { seen.emplace_back('d', b); };
    panel.OnMouseUp = [&](Qt::MouseButton b) { seen.emplace_back('u', b); };
    panel.show();
    QTest::mouseClick(&panel, Qt::RightButton, Qt::NoModifier, QPoint(200, 30));
    // Qt passes a mouse event that a child ignores on to its parent, so this click must be stopped
    // or it would add two more entries.
    QTest::mouseClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(seen, (std::vector<std::pair<char, Qt::MouseButton>>{{'d', Qt::RightButton}, {'u', Qt::RightButton}}));
}

TEST(SliderTest, TheHighestPositionIsAtTheTopAndDragsFollowThePointer) {
    RangeControl model(1, 37, 19);
    model.Loaded();
    Slider slider(model, nullptr, 16, 100);
    slider.show();
    // Screen y grows downwards while the value grows upwards, so the maximum puts the thumb's top
    // at 0.
    EXPECT_EQ(slider.thumbTop(37), 0);
    EXPECT_EQ(slider.thumbTop(1), 100 - Slider::kThumbHeight);
    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_EQ(model.Value(), 20);
    // The range of 36 gives a step of 1, and a Page key takes ten of them: 20 - 10 = 10.
    QTest::keyClick(&slider, Qt::Key_PageDown);
    EXPECT_EQ(model.Value(), 10);
    // Grab the thumb and pull it to the top; a press below it jumps there.
    const int top = slider.thumbTop(model.Value());
    // The thumb is held 2 pixels below its top edge and the drag keeps that offset, so a pointer
    // at y = 2 puts the top at 0, which is 37.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, top + 2));
    QTest::mouseMove(&slider, QPoint(8, 2));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, 2));
    EXPECT_EQ(model.Value(), 37);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, 99));
    EXPECT_EQ(model.Value(), 1);
}

TEST(LedSpinTest, ArrowsKeysAndTypedNumbersSetTheModelWithinItsRange) {
    SpinEdit model(1, 16, 16);
    model.Loaded();
    LedSpin spin(model, 3, nullptr);
    spin.show();
    EXPECT_EQ(spin.shownText(), " 16");
    // The arrows are at the right edge, down in the lower half and up in the upper. Going down
    // first leaves room for one click up, so the second shows the stop.
    QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin.width() - 4, spin.height() - 3));
    EXPECT_EQ(model.Value(), 15);
    QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin.width() - 4, 2));
    QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin.width() - 4, 2));  // stops at 16
    EXPECT_EQ(model.Value(), 16);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(model.Value(), 15);
    QTest::keyClicks(&spin, "7");
    EXPECT_EQ(spin.shownText(), "  7");
    EXPECT_EQ(model.Value(), 15);  // until Enter
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_EQ(model.Value(), 7);
    // A number above the range is limited to 16 when it is entered, not refused. Return and the
    // keypad's Enter both finish the typing.
    QTest::keyClicks(&spin, "99");
    QTest::keyClick(&spin, Qt::Key_Enter);
    EXPECT_EQ(model.Value(), 16);
}

// At one device pixel per logical pixel the outermost dots of a full number keep a black
// column between them and the window's bevel, on both sides.
TEST(LedSpinTest, TheOutermostDigitsAreNotCutByTheBevel) {
    // Three digits fill the three cells, so no blank cell can hide a cut at either side.
    SpinEdit model(1, 999, 888);
    model.Loaded();
    LedSpin spin(model, 3, nullptr);
    QImage image = spin.grab().toImage();
    // The columns below are widget coordinates used as pixel coordinates, which agree at a ratio
    // of 1.
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const int ledRight = spin.width() - LedSpin::kArrowWidth - 1;
    const int inner = 2;  // the bevel's width
    const auto columnIsBlack = [&](int x) {
        for (int y = inner + 2; y < spin.height() - inner - 2; ++y)
            if (QColor(image.pixel(x, y)).value() > 8) return false;  // not even an unlit dot
        return true;
    };
    const auto columnIsLit = [&](int x) {
        for (int y = inner + 2; y < spin.height() - inner - 2; ++y)
            if (QColor(image.pixel(x, y)).value() > 128) return true;
        return false;
    };
    EXPECT_TRUE(columnIsBlack(inner));
    EXPECT_TRUE(columnIsBlack(ledRight - inner));
    bool lit = false;
    // Looks at the four columns left of the black one. A missing or shortened digit would leave
    // the edge black too, so the digit must be seen to reach it.
    for (int x = ledRight - inner - 4; x < ledRight - inner; ++x) lit = lit || columnIsLit(x);
    EXPECT_TRUE(lit) << "the last digit's right column is drawn";
}

TEST(LedTextTest, ShowsItsStringInItsCells) {
    std::string note = "C#";
    // Both views refer to the same string, so assigning to note is enough to change what they
    // show. The last argument aligns the text to the right.
    LedText left(note, 3, nullptr), right(note, 3, nullptr, true);
    EXPECT_EQ(left.shownText(), "C# ");
    EXPECT_EQ(right.shownText(), " C#");
    note = "LONGER";
    EXPECT_EQ(left.shownText(), "LON");
    EXPECT_EQ(left.size(), QSize(3 * 11 + 4, 17));
}

TEST(HemisphereButtonTest, AClickPressesItInItsGroup) {
    RoundButton a, b;
    std::array<RoundButton*, 2> group{&a, &b};
    int handled = 0;
    b.OnClick = [&] { ++handled; };
    // The index is zero-based, so 1 is b. The press releases a, sets b down and runs b's handler
    // once.
    HemisphereButton view(b, [&] { pressRoundButton(group, 1); }, nullptr);
    a.Down = true;
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_TRUE(b.Down);
    EXPECT_FALSE(a.Down);
    EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace korvane::kit
