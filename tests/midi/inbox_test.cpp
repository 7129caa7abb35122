// The inbox between the MIDI threads and the user-interface thread: arrival order across the
// threads that send, a full lane, the wake-up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "midi/MidiInbox.h"

using namespace korvane;

namespace {

MidiEvent note(uint8_t n) {
    const uint8_t b[] = {0x90, n, 0x64};
    return MidiEvent::fromBytes(b, 3, 0);
}

}  // namespace

TEST(MidiInbox, EventsLeaveInArrivalOrderAcrossLanesAndWakeTheReader) {
    MidiInbox inbox;
    EXPECT_FALSE(inbox.wait(0));
    inbox.push(1, note(1));
    inbox.push(0, note(2));
    inbox.push(1, note(3));
    inbox.push(2, note(4));
    EXPECT_TRUE(inbox.wait(0));
    inbox.acknowledge();
    EXPECT_FALSE(inbox.wait(0));
    MidiEvent e;
    for (uint8_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(inbox.take(e));
        EXPECT_EQ(e.data1, n);
    }
    EXPECT_FALSE(inbox.take(e));

    // A reader that is not keeping up loses the newest events, never the waiting ones.
    for (size_t i = 0; i < MidiInbox::kCapacity + 5; ++i) inbox.push(0, note(static_cast<uint8_t>(i & 0x7F)));
    EXPECT_EQ(inbox.dropped(), 5u);
    ASSERT_TRUE(inbox.take(e));
    EXPECT_EQ(e.data1, 0);
    inbox.clear();
    EXPECT_FALSE(inbox.take(e));
    EXPECT_FALSE(inbox.wait(0));
}

TEST(MidiInbox, AMessageBecomesItsThreeBytesOrASystemExclusiveRecord) {
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    const uint8_t program[] = {0xC0, 0x05};
    const uint8_t clock[] = {0xF8};
    struct Case {
        const uint8_t* bytes;
        size_t n;
        MidiEvent want;
    };
    const Case cases[] = {
        {sysex, 6, {0xF0, 0, 0, 9, 6}},
        {program, 2, {0xC0, 0x05, 0, 9, 0}},
        {clock, 1, {0xF8, 0, 0, 9, 0}},
        {nullptr, 0, {0, 0, 0, 9, 0}},
    };
    for (const Case& c : cases) {
        const MidiEvent e = MidiEvent::fromBytes(c.bytes, c.n, 9);
        EXPECT_EQ((std::vector<uint32_t>{e.status, e.data1, e.data2, e.timeStamp, e.sysexLength}),
                  (std::vector<uint32_t>{c.want.status, c.want.data1, c.want.data2, c.want.timeStamp,
                                         c.want.sysexLength}));
    }
}

TEST(MidiInbox, TwoSendersAndTheReaderAtOnceLoseNothingUncountedAndKeepEachSendersOrder) {
    MidiInbox inbox;
    constexpr int kPerSender = 16000;  // fits the two 7-bit data bytes
    const auto send = [&](int lane) {
        for (int i = 0; i < kPerSender; ++i) {
            // The sender in the status byte, its count in the data bytes.
            inbox.push(lane, MidiEvent{static_cast<uint8_t>(0x90 + lane), static_cast<uint8_t>(i & 0x7F),
                                       static_cast<uint8_t>(i >> 7), 0, 0});
            if ((i & 255) == 0) std::this_thread::yield();
        }
    };
    std::thread a(send, 0), b(send, 1);
    int next[2] = {0, 0};
    int taken = 0;
    bool inOrder = true;
    // Bounded in time, so a lost event fails the test instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken + static_cast<int>(inbox.dropped()) < 2 * kPerSender &&
           std::chrono::steady_clock::now() < giveUp) {
        inbox.wait(10);
        inbox.acknowledge();
        MidiEvent e;
        while (inbox.take(e)) {
            const int lane = e.status - 0x90;
            const int count = e.data1 | e.data2 << 7;
            if (count < next[lane]) inOrder = false;  // a dropped event leaves a gap, never a step back
            next[lane] = count + 1;
            ++taken;
        }
    }
    a.join();
    b.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken + static_cast<int>(inbox.dropped()), 2 * kPerSender);
}
