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
    play(meter, clock, 0, 10, 150);
    EXPECT_EQ(meter.reading(), 0) << "an idle first window owes nothing to the last run";
}

TEST(DspMeter, TheStatusBarShowsTheReading) {
    auto clock = std::make_unique<FakeClock>();
    PanelPositions positions;
    auto engine = std::make_unique<Engine>(positions);
    auto form = std::make_unique<TForm1>(*engine, *clock);
    form->dspTimer1Timer();
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 0%");
    form->MMDSPMeter1.start();
    play(form->MMDSPMeter1, *clock, 7, 100, 3000);
    EXPECT_TRUE(form->run("dspTimer1Timer"));
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 7%");
    form->MMDSPMeter1.stop();
    form->dspTimer1Timer();
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 0%");
}
