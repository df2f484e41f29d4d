// One output of a run (a shot, the WAV, the trace, the video): it sees what
// the machine hands its host, stamped with virtual time, whatever host shows
// the run.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/present/problems.h"
#include "pc/host.h"

namespace host {

// A sink that fails records why and is not called again for frames, sound or
// lines; the run then stops at the next moment of time.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void frame(const pc::Frame&) {}
    virtual void audio(std::span<const std::int16_t> /*interleaved*/, pc::AudioRate) {}
    virtual bool wantsTrace() const { return false; }
    virtual void traceLine(pc::Time, std::string_view) {}
    // The show starts: every output was made and the host is open. An output
    // that replaces a file empties it only now (and the encoder starts), so
    // that a run that fails before its show leaves every file as it was.
    // A sink that is handed data first begins then.
    virtual void begin() {}
    // What to call while this output keeps the show waiting (ffmpeg slow or
    // stuck): the host's `waiting`, so that a window stays alive.
    virtual void waitWith(std::function<bool()> /*keepAlive*/) {}
    // The run is over at virtual time `end`: complete the output (a header, the
    // last line, a note for what never came).
    virtual void finish(pc::Time /*end*/) {}
    // Whether finishing may wait on another program (the encoder): such an
    // output is finished after the others, so that a run killed while it
    // waits leaves them complete.
    virtual bool finishMayWait() const { return false; }
    // Before finish: the show was stopped before its end (another output
    // failed and said so, a stop signal came, the window was closed); what
    // this one still waited for is no problem of its own.
    virtual void cutShort() {}
    // The run failed before the show started: remove the files this run made,
    // so that no empty output is left behind, and leave alone the ones that
    // were there before. Instead of finish.
    virtual void discard() {}

    bool failed() const { return !problems_.empty(); }
    const Problems& problems() const { return problems_; }

protected:
    void fail(std::string what) { problems_.add(std::move(what)); }

private:
    Problems problems_;
};

}  // namespace host
