/*
 * Finds the sound card, takes over the timer, copies the song's samples into card memory and
 * starts or stops playback. Each stage opens the next: a successful probe sets `cardReady`, which
 * the timer installation requires, and that sets `timerInstalled`, without which playback does not
 * start and no timer is restored. `playerTick` advances the song only while `playing` is set, so
 * set-up is finished before that flag goes on. The module must already be fixed up when it is
 * loaded, since its references are followed as absolute addresses.
 */
#include "music/player.h"

#include <optional>

#include "music/card.h"
#include "music/module.h"
#include "pc/dos.h"

namespace music {
namespace {

constexpr std::array<std::uint16_t, 6> kProbedPorts{0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr std::uint16_t kStandardDivisor = 0xFFFF;  // back to about 18.2 Hz
constexpr std::uint8_t kMaxMasterVolume = 64;

// --- The ULTRASND setting -------------------------------------------------

// The environment is scanned within one 64 KiB window of its paragraph (DOS
// keeps it below 32 KiB), so a block without its two closing zeros still ends.
constexpr std::uint32_t kEnvironmentScanLimit = 0x10000;

// Gives -1 for anything that is not a digit, which is what stops the port parser's loop.
int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Zero counts as an end, so a value that closes its environment entry is accepted too.
bool endsValue(std::uint8_t c) { return c == ' ' || c == ',' || c == '.' || c == '\t' || c == 0; }

// The first item of the first ULTRASND setting that reads as a hexadecimal
// port. The letters are found anywhere (also at the end of a longer name); a
// match without "=" before the entry's end, or whose value is empty or holds
// a non-digit, is passed over and the scan goes on.
std::optional<std::uint16_t> ultrasndPort(pc::Machine& m) {
    static constexpr char kName[] = "ULTRASND";
    static constexpr std::uint32_t kNameLength = sizeof kName - 1;
    const std::uint16_t segment = m.readWord(pc::FarPtr{pc::dos::kEnvironmentWord, pc::dos::kPspSegment}.linear());
    const std::uint32_t block = pc::FarPtr{0, segment}.linear();
    auto byte = [&](std::uint32_t i) { return *m.at(block + i); };

    std::uint32_t i = 0;
    while (i < kEnvironmentScanLimit) {
        // One zero ends an entry and a second one directly after it ends the block, so a single
        // zero must not stop the scan.
        if (byte(i) == 0 && byte(i + 1) == 0) break;  // the end of the block
        std::uint32_t k = 0;
        while (k < kNameLength && byte(i + k) == static_cast<std::uint8_t>(kName[k])) ++k;
        if (k < kNameLength) {
            ++i;
            continue;
        }
        std::uint32_t j = i + kNameLength;
        while (j < kEnvironmentScanLimit && byte(j) != '=' && byte(j) != 0) ++j;
        if (byte(j) != '=') {  // the entry ended first
            i = j;
            continue;
        }
        ++j;
        std::uint16_t value = 0;
        unsigned digits = 0;
        int digit = 0;
        // The value of "220,1" is built as 2, then 2 * 16 + 2 = 34, then 34 * 16 + 0 = 544, which
        // is 0x220; the comma ends it. More than four digits keep just the low 16 bits.
        while (j < kEnvironmentScanLimit && !endsValue(byte(j)) && (digit = hexDigit(byte(j))) >= 0) {
            value = static_cast<std::uint16_t>(value * 16 + digit);
            ++digits;
            ++j;
        }
        if (digits > 0 && endsValue(byte(j))) return value;
        // `j` is already past the matched name, so the scan moves forward even when the value is
        // empty.
        i = j;  // malformed: go on from where the value broke off
    }
    return std::nullopt;
}

// --- Finding the card -----------------------------------------------------

// Reset, quiet set-up and a two-byte memory test: an empty port reads FFh and fails.
bool probeCard(Player& p) {
    using R = CardRegister;
    setRegister8(p, R::kReset, 0);
    cardDelay(p);
    setRegister8(p, R::kReset, 1);
    cardDelay(p);
    setRegister8(p, R::kDmaControl, 0);
    setRegister8(p, R::kTimerControl, 0);
    setRegister8(p, R::kSamplingControl, 0);
    // With 20 voices this writes 0xC0 + 19 = 0xD3. The frequency table is built from the same
    // voice count, so the two must stay in step.
    setRegister8(p, R::kActiveVoices, static_cast<std::uint8_t>(0xC0 + (p.activeVoices - 1)));
    p.machine.in8(cardPort(p, CardPort::kIrqStatus));  // clear what is pending
    readRegister8(p, R::kDmaControl);
    readRegister8(p, R::kSamplingControl);
    readRegister8(p, R::kReadIrqSource);
    setRegister8(p, R::kReset, 7);
    // Both bytes are written before either is read back, and they differ, so a bus that merely
    // repeats the last byte written fails the test.
    pokeCard(p, 0x113, 0xD4);
    pokeCard(p, 0x12, 0x53);
    const std::uint8_t high = peekCard(p, 0x113);
    const std::uint8_t low = peekCard(p, 0x12);
    return high == 0xD4 && low == 0x53;
}

void buildFrequencyTable(Player& p) {
    const std::uint32_t divisor = RateDivisors[p.activeVoices - 9];
    p.frequencyTable.fill(0);
    // For period 428 the inner division is 1789682 / 427 = 4191, which is then divided by the rate
    // divisor and doubled. Truncation before the doubling leaves every entry even. Periods below
    // the first one keep the 0 from the fill.
    for (std::uint32_t period = kFirstFrequencyPeriod; period < kFrequencyPeriods; ++period)
        p.frequencyTable[period] = static_cast<std::uint16_t>(2 * ((1789682u / (period - 1)) / divisor));
}

}  // namespace

// --- Player operations ----------------------------------------------------

bool startCard(Player& p, std::uint16_t port) {
    std::array<std::uint16_t, kProbedPorts.size()> candidates{};
    std::size_t count = 0;
    // A port that was passed in, or else one from the environment, is the sole candidate: if it
    // fails the probe, the list of usual ports is not tried.
    if (port != 0) {
        candidates[count++] = port;
    } else if (const auto setting = ultrasndPort(p.machine)) {
        candidates[count++] = *setting;
    } else {
        candidates = kProbedPorts;
        count = kProbedPorts.size();
    }

    bool found = false;
    for (std::size_t i = 0; i < count && !found; ++i) {
        // The register helpers address the card through `p.port`, so each candidate has to be
        // stored there before it is probed.
        p.port = candidates[i];
        found = probeCard(p);
    }
    if (!found) {
        p.port = 0;
        return false;
    }

    using R = CardRegister;
    for (unsigned v = 0; v < kCardVoices; ++v) {
        selectVoice(p, static_cast<std::uint8_t>(v));
        cardDelay(p);
        setRegister8(p, R::kRampRate, R::kFastRamp);
        setRegister8(p, R::kRampControl, R::kRampStopped);
        cardDelay(p);
        setRegister16(p, R::kVolume, 0);
        setRegister8(p, R::kVoiceControl, R::kVoiceStopped);
        cardDelay(p);
    }
    buildFrequencyTable(p);
    p.cardReady = true;
    return true;
}

void installPlayerTimer(Player& p) {
    if (!p.cardReady) return;
    pc::Machine& m = p.machine;
    // Keeps a timer interrupt from arriving while the vector, the handler and the divisor do not
    // yet belong together.
    const bool interrupts = m.saveAndDisableInterrupts();
    // Read before the vector is replaced: `playerTick` chains to this handler to keep the system
    // clock going, and `restoreTimer` puts it back.
    p.savedTimerVector = m.vector(pc::Machine::kTimerInterrupt);
    // The handler holds a reference to the player, so the player must outlive the installed
    // vector.
    m.defineHandler(kPlayerTickAddress, [&p] { playerTick(p); });
    m.setVector(pc::Machine::kTimerInterrupt, kPlayerTickAddress);
    programTimer(p, kPlayerTimerDivisor);
    p.playing = false;
    p.timerInstalled = true;
    if (p.masterVolume == 0) p.masterVolume = kMaxMasterVolume;
    m.restoreInterrupts(interrupts);
}

// Replaces each record's sample reference, length and loop points with card addresses, so it can
// run just once on a block. Interrupts are not disabled during the upload, so `playing` must be
// off.
void loadModule(Player& p, pc::FarPtr module) {
    pc::Machine& m = p.machine;
    p.module = module;
    p.nextCardAddress = 0;
    const std::uint32_t header = module.linear();
    p.instrumentCount = *m.at(header + ModuleHeader::kInstrumentCount);
    const std::uint32_t first = readModuleRef(m, header + ModuleHeader::kInstruments).linear();
    using I = InstrumentRecord;
    for (unsigned i = 0; i < p.instrumentCount; ++i) {
        InstrumentSlot& slot = p.instruments[i];
        const std::uint32_t record = first + i * I::kBytes;
        slot.record = record;

        *m.at(record + I::kVoiceMode) = I::kPlayOnce;
        // The loop points are shifted before the upload moves `nextCardAddress` on. With the
        // sample going to card address 1000, a loop from 200 to 500 becomes 1200 to 1500.
        const std::uint32_t loopEnd = m.readDword(record + I::kLoopEnd);
        if (loopEnd != 0) {
            *m.at(record + I::kVoiceMode) = I::kLooped;
            m.writeDword(record + I::kLoopStart, m.readDword(record + I::kLoopStart) + p.nextCardAddress);
            m.writeDword(record + I::kLoopEnd, loopEnd + p.nextCardAddress);
        }
        // Address and length are fetched first, because the writes below overwrite both fields.
        const std::uint32_t sample = readModuleRef(m, record + I::kSample).linear();
        const std::uint32_t length = m.readDword(record + I::kLength);
        m.writeDword(record + I::kSample, p.nextCardAddress);
        slot.hasSample = length != 0;
        if (length != 0) {
            // A sample is shorter than 64 KiB; the fix-up decoded the length's
            // low 16 bits, and that is what goes to the card.
            const std::uint32_t bytes = length & 0xFFFF;
            pokeCardBytes(p, p.nextCardAddress, sample, bytes, 0x80);  // signed on the card
            p.nextCardAddress += bytes;
            // The stored address is that of the last byte, not the one after it: a sample of 0x200
            // bytes at 0x1000 gets 0x11FF, and the next sample starts at 0x1200.
            m.writeDword(record + I::kLength, p.nextCardAddress - 1);
        }

        slot.periodTable = kNoPeriodTable;
        const std::uint16_t rate = m.readWord(record + I::kRate);
        // The first table whose rate equals the record's is taken. A rate that matches none leaves
        // the slot at `kNoPeriodTable`.
        for (unsigned k = 0; k < kFinetunes; ++k) {
            if (FinetuneRates[k] == rate) {
                slot.periodTable = static_cast<std::uint8_t>(k);
                break;
            }
        }
    }
    p.sequencer.speed = *m.at(header + ModuleHeader::kInitialSpeed);
    p.channelCount = *m.at(header + ModuleHeader::kChannelCount);

    // Both voices of a pair get the same pan, since a channel's notes alternate between them:
    // channel 3 sets voices 6 and 7.
    for (unsigned c = 0; c < p.channelCount && c < kChannels; ++c) {
        selectVoice(p, static_cast<std::uint8_t>(2 * c));
        setRegister8(p, CardRegister::kPan, DefaultPan[c]);
        selectVoice(p, static_cast<std::uint8_t>(2 * c + 1));
        setRegister8(p, CardRegister::kPan, DefaultPan[c]);
    }
}

void setMasterVolume(Player& p, std::uint8_t volume) {
    // A volume above 64 is ignored, not clamped, and the old one stays in force.
    if (volume > kMaxMasterVolume) return;
    const bool interrupts = p.machine.saveAndDisableInterrupts();
    p.masterVolume = volume;
    for (const ChannelState& ch : p.channels) {
        selectVoice(p, ch.currentVoice);
        cardDelay(p);
        const std::uint16_t level = cardVolume(p, ch.volume);
        // A ramp still running would go on moving the volume away from the level written next.
        setRegister8(p, CardRegister::kRampControl, CardRegister::kRampStopped);
        setRegister16(p, CardRegister::kVolume, level);
    }
    p.machine.restoreInterrupts(interrupts);
}

void startPlayback(Player& p) {
    if (!p.timerInstalled) return;
    // Interrupts are switched on at the end whatever their state on entry, unlike in the other
    // operations here, which restore it.
    p.machine.disableInterrupts();
    for (unsigned c = 0; c < kChannels; ++c) {
        ChannelState& ch = p.channels[c];
        ch.effectMode = EffectMode::None;
        ch.instrument = kNoInstrument;
        ch.triggerPending = false;
        ch.currentVoice = static_cast<std::uint8_t>(2 * c);
    }
    Sequencer& s = p.sequencer;
    s.songIndex = 0;
    s.ticksLeft = kFirstRowTicks;
    // `loadRecord` reads the record at `nextRecord` and moves it on, so this and `songIndex` must
    // be set before the call.
    s.nextRecord = readModuleRef(p.machine, p.module.linear() + ModuleHeader::kPatterns);
    loadRecord(p);
    // A row boundary counts down before it reads. A first pattern of 64 rows starts at 65, so the
    // 64th boundary plays row 63 and leaves 1, and the 65th loads the next record. Later records
    // need no extra row, because the boundary that loads them also plays their row 0.
    ++s.rowsLeft;  // so that the first row boundary plays row 0
    s.timerDivisor = kPlayerTimerDivisor;
    s.tickDividerCount = 1;
    s.tickDividerReload = 1;
    p.playing = true;
    p.machine.out8(cardPort(p, CardPort::kMixControl), 0);  // line output on
    p.machine.enableInterrupts();
}

void silenceVoices(Player& p) {
    const bool interrupts = p.machine.saveAndDisableInterrupts();
    // Clearing this stops the song but not the timer handler, which goes on chaining to the system
    // clock until `restoreTimer`.
    p.playing = false;
    for (unsigned v = 0; v < kCardVoices; ++v) {
        selectVoice(p, static_cast<std::uint8_t>(v));
        cardDelay(p);
        setRegister16(p, CardRegister::kVolume, 0);
        setRegister8(p, CardRegister::kVoiceControl, CardRegister::kVoiceStopped);
    }
    p.machine.restoreInterrupts(interrupts);
}

void restoreTimer(Player& p) {
    if (!p.timerInstalled) return;
    const bool interrupts = p.machine.saveAndDisableInterrupts();
    // Vector and divisor change together with interrupts off, so the old handler never runs at the
    // player's faster rate.
    p.machine.setVector(pc::Machine::kTimerInterrupt, p.savedTimerVector);
    programTimer(p, kStandardDivisor);
    p.machine.out8(cardPort(p, CardPort::kMixControl), 2);  // line output off
    p.machine.restoreInterrupts(interrupts);
}

}  // namespace music
