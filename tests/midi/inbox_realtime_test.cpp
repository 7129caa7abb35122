// The side of the MIDI inbox that runs on a driver's thread (JACK's process thread for JACK
// MIDI) never allocates or locks.
#include <gtest/gtest.h>

#include <thread>

#include "midi/MidiInbox.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;

TEST(MidiInbox, TheSendingThreadNeverAllocatesOrLocks) {
    MidiInbox inbox;
    test::RealtimeCount count;
    std::thread sender([&] {
        count.during([&] {
            for (int i = 0; i < 2000; ++i)
                inbox.push(0, MidiEvent{0x90, static_cast<uint8_t>(i & 0x7F), 0x64, 0, 0});  // past full too
        });
    });
    sender.join();
    EXPECT_EQ(count.allocations, 0);
    EXPECT_EQ(count.locks, 0);
}
