/*
 * Builds a machine around the host, gives it a card or a silent line for its sound, loads the
 * program and runs the show until it returns or power-off is thrown. The watcher gets the machine
 * once all is attached and loaded, but before the show starts.
 */
#include "host/session/show_run.h"

#include <algorithm>
#include <array>
#include <memory>

#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"
#include "show/show.h"

namespace host {
namespace {

// With no card the line output is silence at the card's power-up rate, so
// every run's sound covers the whole show, as a card held silent gives it.
class SilentLine final : public pc::AudioSource {
public:
    static constexpr pc::AudioRate kRate{pc::Gf1::kClockPerVoiceHz, pc::Gf1::kMinActiveVoices};

    void renderUntil(pc::Time now, pc::AudioSink& sink) override {
        // Counts frames from time 0, not from the last call, so rounding never adds up.
        const std::uint64_t due = pc::periodicEventsUntil(0, now, kRate.divisor, kRate.clockHz);
        while (due > framesDone_) {
            // The buffer holds 1024 stereo frames, so 2500 due go out as 1024, 1024 and 452.
            const std::uint64_t n = std::min<std::uint64_t>(due - framesDone_, kZeros.size() / 2);
            sink.audioFrames({kZeros.data(), static_cast<std::size_t>(2 * n)}, kRate);
            framesDone_ += n;
        }
    }

private:
    static constexpr std::array<std::int16_t, 2048> kZeros{};
    std::uint64_t framesDone_ = 0;
};

}  // namespace

RunResult playOnMachine(pc::Host& host, const RunSetup& setup) {
    auto machine = std::make_unique<pc::Machine>(host);
    std::unique_ptr<pc::Gf1> card;
    SilentLine silence;
    if (setup.cardPort) {
        card = std::make_unique<pc::Gf1>(*setup.cardPort);
        machine->attach(*card);
        machine->attachAudio(*card);
    } else {
        machine->attachAudio(silence);
    }
    pc::dos::loadProgram(*machine, setup.commandTail, setup.environment);
    if (setup.keyAtSeconds) machine->scheduleKeyPress(pc::secondsToTime(*setup.keyAtSeconds));
    // The card pointer is null when the setup has no port.
    if (setup.watcher) setup.watcher->machineBuilt(*machine, card.get());
    RunResult r;
    try {
        // A power-off skips this assignment, so exitCode stays 0.
        r.exitCode = show::runProgram(*machine, setup.watcher);
    } catch (const pc::PowerOff&) { machine->flushAudio(); }
    r.endTime = machine->now();
    return r;
}

pc::AudioRate songRate() { return show::kSongRate; }

}  // namespace host
