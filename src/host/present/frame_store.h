// The frames of the latest retraces, kept until their time comes: the show
// runs ahead of what is heard, so a host keeps each retrace's frame here and
// shows the one the pacer says is being heard.
//
// A picture is stored once for a run of frames that look the same (most do),
// frames older than the one shown are let go, and only as many pictures are
// made as are waiting at once: a host whose show leads the sound by a few
// frames holds a few pictures, not the ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/host.h"

namespace host {

class FrameStore {
public:
    // Frames kept: more than the show runs ahead of what is heard (0.9 s at
    // 70 retraces a second, room for the lead and a slow output's latency).
    static constexpr std::size_t kFrames = 64;

    struct Picture {
        std::array<std::uint8_t, pc::Frame::kPixelBytes> pixels{};
        std::array<std::uint8_t, pc::Frame::kDacBytes> dac{};
        std::uint8_t videoMode = 0;
        std::uint64_t version = 0;  // the same for pictures that look the same; 0 for none
        pc::Frame frame() const;  // as a frame, for the colour conversion and the shots
    };
    // One retrace's frame: its picture and its time.
    struct Shown {
        const Picture* picture = nullptr;  // null: nothing to show
        double seconds = -1;  // virtual time of its retrace
        std::uint64_t retrace = 0;
    };

    FrameStore() = default;
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Keeps the frame of a retrace; the oldest kept goes when the ring is full.
    void add(const pc::Frame& frame);
    // Chooses what to show at virtual second `showSeconds` and keeps it shown:
    // the newest frame due by then, never one older than the frame shown last
    // (a sound clock that steps back holds the picture instead of rewinding
    // it), and the oldest kept while none is due yet.
    const Shown& show(double showSeconds);
    // What was shown last; it stays valid until the next show() or clear().
    const Shown& shown() const { return shown_; }
    // The virtual second of the first frame kept after the one shown that
    // looks different (the oldest kept while none is shown): when the
    // picture next changes, as far as the frames kept tell; infinity when
    // none is kept. A host that sleeps between pictures wakes then.
    double nextChange() const;
    // Forgets every frame, for a new run.
    void clear();
    // How many pictures the store has made so far: what it holds in memory.
    std::size_t pictures() const { return pictures_.size(); }

private:
    struct Entry {
        int picture = -1;  // index in pictures_; -1 while empty
        double seconds = -1;
        std::uint64_t retrace = 0;
    };
    int freePicture();
    void release(int picture);

    std::array<Entry, kFrames> entries_{};
    std::size_t newest_ = kFrames - 1;
    std::vector<std::unique_ptr<Picture>> pictures_;  // made as needed, never moved
    std::vector<int> refs_;  // entries (and the shown frame) using each picture
    int shownPicture_ = -1;
    Shown shown_;
    std::uint64_t versions_ = 0;
};

}  // namespace host
