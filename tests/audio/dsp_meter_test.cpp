/*
 * Drives a load meter with a hand-moved clock and checks the busy share it reports, first on the
 * meter itself and then as text in a form's status bar. Each simulated fill is a begin and an end
 * mark with the clock moved between them, then moved again for the idle rest of the period. No
 * real time passes, so the expected percentages are exact. Marks count only between start and
 * stop, and the status text changes when the form's timer handler is called.
 */
#include <gtest/gtest.h>

#include "audio/DspMeter.h"
#include "tests/forms/PanelFixture.h"

using namespace korvane;

namespace {

class FakeClock final : public DspMeter::Clock {
public:
    int64_t nowNs() const override { return now; }
    int64_t now = 1'000'000'000;
};

constexpr int64_t kMs = 1'000'000;

// Fills of busyMs every periodMs for ms milliseconds.
void play(DspMeter& m, FakeClock& clock, int64_t busyMs, int64_t periodMs, int64_t ms) {
    // A period is one busy part and one idle part, so busyMs must not exceed periodMs or the clock
    // would run backwards. With 3 and 10 over 3000 ms this makes 300 fills at 30 %.
    for (int64_t t = 0; t < ms; t += periodMs) {
        m.begin();
        clock.now += busyMs * kMs;
        m.end();
        clock.now += (periodMs - busyMs) * kMs;
    }
}

}  // namespace

TEST(DspMeter, ZeroWhileStopped) {
    FakeClock clock;
    DspMeter meter(clock);
    play(meter, clock, 10, 10, 1000);  // marks without a start
    EXPECT_EQ(meter.reading(), 0);
    meter.start();
    play(meter, clock, 10, 10, 1000);
    EXPECT_GT(meter.reading(), 0);
    meter.stop();
    EXPECT_EQ(meter.reading(), 0);
}

TEST(DspMeter, ABusyStreamDrivesTheReadingTowards100AndNeverPast) {
    FakeClock clock;
    DspMeter meter(clock);
    meter.start();
    std::vector<int> readings;
    for (int tick = 0; tick < 12; ++tick) {
        play(meter, clock, 10, 10, 250);
        readings.push_back(meter.reading());
    }
    EXPECT_GT(readings.front(), 0);
    EXPECT_LT(readings.front(), 100) << "a sudden change shows over a few readings";
    // Equal neighbours are allowed, since the reading stays at 100 once it gets there.
    for (size_t i = 1; i < readings.size(); ++i) EXPECT_GE(readings[i], readings[i - 1]);
    EXPECT_EQ(readings.back(), 100);

    // One fill longer than a window counts as fully busy, no more.
    meter.begin();
    clock.now += 3000 * kMs;
    meter.end();
    EXPECT_EQ(meter.reading(), 100);
}

TEST(DspMeter, ReadsTheBusyShareAndRestartsFromZero) {
    FakeClock clock;
    DspMeter meter(clock);
    meter.start();
    play(meter, clock, 3, 10, 3000);
    EXPECT_EQ(meter.reading(), 30);
    play(meter, clock, 7, 10, 3000);
    EXPECT_EQ(meter.reading(), 70);

    meter.stop();
    meter.start();
    EXPECT_EQ(meter.reading(), 0) << "nothing measured in this run yet";
    // Had the 70 % of the earlier run leaked into this one, 150 ms of idling would still read
    // above zero.
    play(meter, clock, 0, 10, 150);
    EXPECT_EQ(meter.reading(), 0) << "an idle first window owes nothing to the last run";
}

TEST(DspMeter, TheStatusBarShowsTheReading) {
    // Declared first so that it is destroyed last, after the form whose meter was given a
    // reference to it.
    auto clock = std::make_unique<FakeClock>();
    PanelPositions positions;
    auto engine = std::make_unique<Engine>(positions);
    auto form = std::make_unique<TForm1>(*engine, *clock);
    form->dspTimer1Timer();
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 0%");
    form->MMDSPMeter1.start();
    play(form->MMDSPMeter1, *clock, 7, 100, 3000);
    EXPECT_TRUE(form->run("dspTimer1Timer"));
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 7%  (7.0%)");
    form->MMDSPMeter1.stop();
    form->dspTimer1Timer();
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 0%");
}

// The whole-number reading stays as it is; below 10 % the share follows in tenths, below 1 % in
// hundredths, so the render loop's fraction of a percent shows while it plays.
TEST(DspMeter, SmallSharesAreShownInHundredthsBesideTheWholeNumber) {
    struct Case {
        int64_t busyUs, periodUs;
        int percent, hundredths;
        const char* text;
    };
    // The whole number is rounded on its own: 60 us in 10000 is 0.60 %, read as 1 but still shown
    // in hundredths. 996 is 9.96 %, which rounds to 10 and drops the bracket.
    const Case cases[] = {
        {11, 10000, 0, 11, "DSP Usage : 0%  (0.11%)"},
        {1, 100000, 0, 0, "DSP Usage : 0%  (0.00%)"},
        {60, 10000, 1, 60, "DSP Usage : 1%  (0.60%)"},
        {345, 10000, 3, 345, "DSP Usage : 3%  (3.5%)"},
        {996, 10000, 10, 996, "DSP Usage : 10%"},
        {4200, 10000, 42, 4200, "DSP Usage : 42%"},
    };
    for (const Case& c : cases) {
        auto clock = std::make_unique<FakeClock>();
        PanelPositions positions;
        auto engine = std::make_unique<Engine>(positions);
        auto form = std::make_unique<TForm1>(*engine, *clock);
        DspMeter& m = form->MMDSPMeter1;
        m.start();
        // Times here are in microseconds, hence the factor of 1000 to the clock's nanoseconds;
        // five seconds give the longest period 50 fills.
        for (int64_t t = 0; t < 5'000'000; t += c.periodUs) {
            m.begin();
            clock->now += c.busyUs * 1000;
            m.end();
            clock->now += (c.periodUs - c.busyUs) * 1000;
        }
        EXPECT_EQ(m.reading(), c.percent) << c.text;
        EXPECT_EQ(m.readingHundredths(), c.hundredths) << c.text;
        form->dspTimer1Timer();
        EXPECT_EQ(form->StatusBar1.SimpleText, c.text);
        m.stop();
        EXPECT_EQ(m.readingHundredths(), 0);
    }
}
