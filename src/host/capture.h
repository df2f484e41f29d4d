// The capture layer every host shares: the outputs a user asks for (shots,
// the card's sound as WAV, the event trace, ...) as sinks that see what the
// machine hands its host, stamped with virtual time, whatever host runs the
// show. `Capture` wraps the host that shows the run (none headless, the
// window, the page) and hands everything to the sinks and then to it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli.h"
#include "host/run.h"
#include "pc/host.h"

namespace host {

// One output of a run. A sink that fails records why and is not called again
// for frames, sound or lines; the run then stops at the next moment of time.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void frame(const pc::Frame&) {}
    virtual void audio(std::span<const std::int16_t> /*interleaved*/, double /*rateHz*/) {}
    virtual bool wantsTrace() const { return false; }
    virtual void traceLine(pc::Time, std::string_view) {}
    // The run is over at virtual time `end`: complete the output (a header, the
    // last line, a note for what never came).
    virtual void finish(pc::Time /*end*/) {}
    // The run failed before the show started: remove what was made, so that
    // no empty output is left behind. Instead of finish.
    virtual void discard() {}

    bool failed() const { return !errors_.empty(); }
    // One line per problem, for stderr.
    const std::vector<std::string>& errors() const { return errors_; }

protected:
    void fail(std::string what) { errors_.push_back(std::move(what)); }

private:
    std::vector<std::string> errors_;
};

class Capture final : public pc::Host {
public:
    explicit Capture(pc::Host& inner) : inner_(inner) {}

    void add(std::unique_ptr<Sink> sink);
    bool failed() const;
    // Finishes every sink once; returns their problems, one line each.
    std::vector<std::string> finish(pc::Time end);
    // Discards every sink's output instead (the show never started).
    void discard();

    void presentFrame(const pc::Frame& frame) override;
    void playAudio(std::span<const std::int16_t> frames, double rateHz) override;
    pc::HostAnswer timePassed(pc::Time now) override;
    bool tracing() const override { return tracing_ || inner_.tracing(); }
    void traceEvent(pc::Time t, std::string_view line) override;

private:
    pc::Host& inner_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    bool tracing_ = false;
    bool finished_ = false;
};

// The sinks for the options' --shot, --wav and --trace (and any output added
// later: one more sink here). False, with one line in `error`, when one of
// them cannot be created; the ones made before it are then discarded.
bool addOutputs(Capture& capture, const Config& config, std::string& error);

// Removes an output file that was made for a run, if it is a plain file (never
// a device, a pipe or a link, such as /dev/stdout).
void removeOutputFile(const std::string& path);

// How the show is set up from the options: the tail, the card, the key press
// (at 90 s by default when headless).
RunSetup runSetup(const Config& config, const std::vector<std::string>& environment);

struct Outcome {
    int exitCode = 0;
    std::string error;  // one line per problem, joined with '\n'; empty when all went well
};

// Runs the show through `capture` (its outputs already added) and finishes
// them. The exit code is 128 + the signal's number when a stop signal ended
// the run, else 1 when an output failed or was never made, else the program's.
Outcome runCaptured(Capture& capture, const Config& config, const std::vector<std::string>& environment);

// Flushes what was printed on stdout: 0, or 1 with one line on stderr when it
// could not be written (closed, or a full disk).
int finishStandardOutput();

// Prints the outcome's problems on stderr, each line as "oddball: ...".
void reportProblems(const Outcome& outcome);

}  // namespace host
