#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"
#include "support/quiet_host.h"

namespace {

using pc::Machine;
using pc::Pit;
using pc::Time;
using pc::VgaTiming;
using testing_support::QuietHost;

TEST(Clock, RetraceBeginsAtTheFrameBoundaryAndLastsTwoLines) {
    // k x 800 x 449 / 25,175,000 s: the first retrace at 14.268 ms, the 70th at 998.8 ms.
    EXPECT_EQ(VgaTiming::retraceStart(1), 14'268'123'139u);
    EXPECT_EQ(VgaTiming::retraceStart(70), 998'768'619'663u);
    const Time start = VgaTiming::retraceStart(5);
    const Time end = VgaTiming::retraceEnd(5);
    EXPECT_EQ(end - start, 63'555'114u);  // 1,600 dots
    EXPECT_FALSE(VgaTiming::inRetrace(start - 1));
    EXPECT_TRUE(VgaTiming::inRetrace(start));
    EXPECT_TRUE(VgaTiming::inRetrace(end - 1));
    EXPECT_FALSE(VgaTiming::inRetrace(end));
    EXPECT_FALSE(VgaTiming::inRetrace(0));  // time 0 is not a retrace
}

TEST(Clock, EventsAfterAnHourAreComputedFromTheirNumberNotAccumulated) {
    // After 3,600 s the millionth-odd event lands where n x period puts it.
    const std::uint64_t k = 70 * 3600 + 1234;
    const pc::Wide exact = static_cast<pc::Wide>(k) * 359200 * pc::kTimeUnitsPerSecond;
    EXPECT_EQ(VgaTiming::retraceStart(k), static_cast<Time>((exact + 25'175'000 - 1) / 25'175'000));
    EXPECT_EQ(VgaTiming::lastRetraceAt(VgaTiming::retraceStart(k)), k);
    EXPECT_EQ(VgaTiming::lastRetraceAt(VgaTiming::retraceStart(k) - 1), k - 1);
}

TEST(Clock, StatusPortShowsTheRetraceBitOnlyInsideARetrace) {
    QuietHost host;
    Machine m(host);
    int changes = 0;
    bool last = false;
    while (m.retraces() < 3) {
        const bool now = m.in8(0x3DA) & 0x08;
        EXPECT_EQ(now, VgaTiming::inRetrace(m.now()));
        changes += now != last;
        last = now;
        m.spin();
    }
    EXPECT_EQ(changes, 4);  // two starts and two ends; the loop stops at the third start
}

TEST(Dac, ComponentsAreSixBitAndTheIndexMovesOnAfterBlue) {
    QuietHost host;
    Machine m(host);
    m.out8(0x3C8, 254);
    for (std::uint8_t v : {0xFF, 0x41, 0x02, 0x10, 0x20, 0x30, 0x3F}) m.out8(0x3C9, v);  // 254, 255, then 0
    EXPECT_EQ(m.vga().dac()[254 * 3], 0x3F);
    EXPECT_EQ(m.vga().dac()[254 * 3 + 1], 0x01);
    EXPECT_EQ(m.vga().dac()[0], 0x3F);  // the write index wrapped to entry 0
    m.out8(0x3C7, 255);
    EXPECT_EQ(m.in8(0x3C9), 0x10);
    EXPECT_EQ(m.in8(0x3C9), 0x20);
    EXPECT_EQ(m.in8(0x3C9), 0x30);
    EXPECT_EQ(m.in8(0x3C9), 0x3F);  // entry 0's red: the read index moved on after blue
}

// A handler that counts its calls and acknowledges when told to.
struct CountingHandler {
    Machine& m;
    int calls = 0;
    bool acknowledge = true;
    void install(pc::FarPtr where) {
        m.defineHandler(where, [this] {
            ++calls;
            if (acknowledge) m.out8(0x20, 0x20);
        });
        m.setVector(8, where);
    }
};

void runFor(Machine& m, double seconds) {
    const Time end = m.now() + pc::secondsToTime(seconds);
    while (m.now() < end) m.spin();
}

TEST(Pit, DivisorSetsTheRateAndANewPeriodStartsWhenItIsComplete) {
    QuietHost host;
    Machine m(host);
    runFor(m, 0.01);
    CountingHandler h{m};
    h.install({0x10, 0x2000});
    m.out8(Pit::kControl, Pit::kChannel0SquareWave);
    m.out8(Pit::kChannel0, 0xE3);
    const Time written = m.now();
    m.out8(Pit::kChannel0, 0x19);  // 6,627: 180.05 Hz from this moment
    while (h.calls == 0) m.spin();
    EXPECT_EQ(m.now(), pc::periodicEventTime(written, 1, 6627, 1'193'182));
    runFor(m, 1.0);
    EXPECT_NEAR(h.calls, 181, 1);
    // Divisor 0 is 65,536: the standard 18.2 Hz.
    m.out8(Pit::kControl, Pit::kChannel0SquareWave);
    m.out8(Pit::kChannel0, 0);
    m.out8(Pit::kChannel0, 0);
    EXPECT_EQ(m.pit().divisor(), 65536u);
}

TEST(Pic, TimerInterruptIsNotDeliveredAgainUntilAcknowledged) {
    QuietHost host;
    Machine m(host);
    CountingHandler h{m};
    h.acknowledge = false;
    h.install({0x10, 0x2000});
    runFor(m, 1.0);
    EXPECT_EQ(h.calls, 1);
    m.out8(0x20, 0x20);
    runFor(m, 0.1);
    EXPECT_EQ(h.calls, 2);  // the request that waited in the latch
}

TEST(Interrupts, HeldBackWhileDisabledAndDeliveredOnceEnabled) {
    QuietHost host;
    Machine m(host);
    CountingHandler h{m};
    h.install({0x10, 0x2000});
    m.disableInterrupts();
    runFor(m, 1.0);
    EXPECT_EQ(h.calls, 0);
    m.enableInterrupts();
    m.spin();
    EXPECT_EQ(h.calls, 1);
    // A handler runs with interrupts disabled; returning restores the flag.
    bool flagInside = true;
    m.defineHandler({0x20, 0x2000}, [&] { flagInside = m.interruptsEnabled(); });
    m.callInterruptHandler({0x20, 0x2000});
    EXPECT_FALSE(flagInside);
    EXPECT_TRUE(m.interruptsEnabled());
}

TEST(Bios, TimerHandlerCountsTheTimeOfDayAtEighteenPointTwoHertz) {
    QuietHost host;
    Machine m(host);
    EXPECT_EQ(m.vector(8), pc::bios::kTimerHandler);
    runFor(m, 10.0);
    EXPECT_EQ(pc::bios::timeOfDayTicks(m), 182u);  // 10 x 1,193,182 / 65,536
    EXPECT_FALSE(m.pic().inService());
}

TEST(Bios, VideoModeAndKeyboard) {
    QuietHost host;
    Machine m(host);
    EXPECT_EQ(pc::bios::getVideoMode(m), 3);
    *m.at(0xA0000 + 65535) = 7;
    pc::bios::setVideoMode(m, 0x13);
    EXPECT_EQ(pc::bios::getVideoMode(m), 0x13);
    EXPECT_EQ(*m.at(0xA0000 + 65535), 0);  // the whole 64 KiB window is cleared
    pc::bios::setVideoMode(m, 3);
    EXPECT_EQ(pc::bios::getVideoMode(m), 3);

    EXPECT_FALSE(pc::bios::keyAvailable(m));
    m.scheduleKeyPress(pc::secondsToTime(0.5));
    runFor(m, 0.4);
    EXPECT_FALSE(pc::bios::keyAvailable(m));
    runFor(m, 0.2);
    EXPECT_TRUE(pc::bios::keyAvailable(m));
    EXPECT_TRUE(pc::bios::keyAvailable(m));  // looking leaves it waiting
}

// A host that answers at its n-th retrace with keys or a switch-off, and keeps the trace.
struct AnsweringHost : testing_support::RecordingHost {
    std::uint64_t seen = 0;
    std::uint64_t keysAt = 0, offAt = 0;
    unsigned keys = 0;
    pc::HostAnswer timePassed(Time now) override {
        ++seen;
        pc::HostAnswer a = RecordingHost::timePassed(now);
        if (seen == keysAt) a.keysPressed = keys;
        if (seen == offAt) a.powerOff = true;
        return a;
    }
};

TEST(Keyboard, KeysInTheHostsAnswerWaitInTheBufferFromThatRetraceOn) {
    AnsweringHost host;
    host.keysAt = 3;
    host.keys = 2;
    Machine m(host);
    while (m.retraces() < 2) m.spin();
    EXPECT_EQ(m.keysWaiting(), 0u);
    while (m.retraces() < 3) m.spin();
    EXPECT_EQ(m.keysWaiting(), 2u);
    runFor(m, 0.5);
    EXPECT_EQ(m.keysWaiting(), 2u);  // nobody read them: they wait
    ASSERT_EQ(host.lines.size(), 2u);
    for (const auto& [t, line] : host.lines) {
        EXPECT_EQ(line, "key");
        EXPECT_EQ(t, VgaTiming::retraceStart(3));
    }
}

TEST(Keyboard, APowerOffInTheAnswerEndsTheNextWait) {
    AnsweringHost host;
    host.offAt = 2;
    host.keysAt = 2;
    host.keys = 1;
    Machine m(host);
    EXPECT_THROW(
        {
            for (int i = 0; i < 10'000; ++i) m.spin();
        },
        pc::PowerOff);
    EXPECT_EQ(m.retraces(), 2u);
    EXPECT_EQ(m.keysWaiting(), 1u);  // the keys of the same answer still arrive
    EXPECT_THROW(m.spin(), pc::PowerOff);
}

TEST(Dos, ProgramSegmentPrefixHoldsTheTailAndTheEnvironment) {
    QuietHost host;
    Machine m(host);
    ASSERT_TRUE(pc::dos::loadProgram(m, "/s n", std::vector<std::string>{"ULTRASND=240,1,1,5,5", "PATH=C:\\"}));
    const std::uint8_t* psp = m.at(pc::dos::kPspSegment, 0);
    EXPECT_EQ(psp[0x80], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(psp + 0x81), 4), "/s n");
    EXPECT_EQ(psp[0x85], '\r');
    const std::uint16_t envSegment = m.readWord(pc::FarPtr{0x2C, pc::dos::kPspSegment}.linear());
    const char* env = reinterpret_cast<const char*>(m.at(envSegment, 0));
    EXPECT_STREQ(env, "ULTRASND=240,1,1,5,5");
    EXPECT_STREQ(env + 21, "PATH=C:\\");
    EXPECT_EQ(env[30], '\0');  // the second zero that ends the block
    EXPECT_EQ(env[31], 1);  // then DOS's count of strings and the program's path
    EXPECT_STREQ(env + 33, "C:\\ODDBALL.EXE");

    EXPECT_TRUE(pc::dos::loadProgram(m, std::string(126, 'x'), {}));
    EXPECT_FALSE(pc::dos::loadProgram(m, std::string(127, 'x'), {}));
    EXPECT_EQ(envSegment, pc::dos::kEnvironmentSegment);
    EXPECT_EQ(m.at(envSegment, 0)[0], 0);  // an empty block is two zeros
    EXPECT_EQ(m.at(envSegment, 0)[1], 0);
}

TEST(Dos, EnvironmentTooLargeForDosKeepsWholeEntriesOnly) {
    QuietHost host;
    Machine m(host);
    std::vector<std::string> env;
    // std::string first: GCC 12 at -O3 warns of an overlap in "V" + std::string&& that cannot happen.
    for (int i = 0; i < 40; ++i) env.push_back(std::string("V") + std::to_string(i) + "=" + std::string(1000, 'a'));
    env.push_back("ULTRASND=220");
    ASSERT_TRUE(pc::dos::loadProgram(m, "", env));
    const char* block = reinterpret_cast<const char*>(m.at(pc::dos::kEnvironmentSegment, 0));
    std::size_t at = 0, entries = 0;
    while (block[at]) {
        const std::string entry(block + at);
        EXPECT_TRUE(entry == "ULTRASND=220" || entry.size() == 1000 + entry.find('=') + 1);
        at += entry.size() + 1;
        ++entries;
    }
    EXPECT_LT(at, pc::dos::kEnvironmentBytes);
    EXPECT_EQ(entries, 33u);  // 32 of the long ones fit, and the short one after them
}

TEST(Ports, UnclaimedPortsFloatHigh) {
    QuietHost host;
    Machine m(host);
    EXPECT_EQ(m.in8(0x220), 0xFF);
    EXPECT_EQ(m.in16(0x322), 0xFFFF);
}

// Remembers the last access it was given.
struct EveryPort : pc::PortDevice {
    std::uint16_t lastPort = 0;
    unsigned words = 0;
    bool claims(std::uint16_t) const override { return true; }
    std::uint8_t in8(std::uint16_t port, Time) override {
        lastPort = port;
        return 0x5A;
    }
    void out8(std::uint16_t port, std::uint8_t, Time) override { lastPort = port; }
    void out16(std::uint16_t port, std::uint16_t, Time) override {
        lastPort = port;
        ++words;
    }
};

// A byte goes to the machine's own chips first, a word to a device first;
// the first device attached that claims a port has it, and a port used
// before a device came is routed to it afterwards.
TEST(Ports, ChipsTakeBytesDevicesTakeWordsInTheOrderAttached) {
    QuietHost host;
    Machine m(host);
    EXPECT_EQ(m.in8(0x300), 0xFF);
    pc::Gf1 card(0x2C0);  // its DRAM port P+107h is the colour table's 3C7h
    m.attach(card);
    EveryPort every;
    m.attach(every);
    EXPECT_EQ(m.in8(0x300), 0x5A);  // nobody had it before
    EXPECT_EQ(every.lastPort, 0x300);
    m.out8(0x3C8, 7);  // the DAC's write index, not the device's
    EXPECT_EQ(m.in8(0x3C8), 7);
    m.out16(0x3C8, 0x0102);
    EXPECT_EQ(every.words, 1u);
    m.out8(0x3C7, 1);  // the DAC's read index, not the card's DRAM
    m.out8(0x2C0 + 0x103, 0x4C);  // the card's reset register
    m.out8(0x2C0 + 0x105, 0x01);
    EXPECT_TRUE(card.running());
    EXPECT_NE(every.lastPort, 0x2C0 + 0x105);
    m.out16(0x2C0 + 0x104, 0x0000);  // a word to the card, the first device that claims it
    EXPECT_EQ(every.words, 1u);
    m.out8(0x2C1, 0);  // not the card's: the next device's
    EXPECT_EQ(every.lastPort, 0x2C1);
}

}  // namespace
