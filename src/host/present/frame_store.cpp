/*
 * Keeps a ring of retrace entries that point by index into a pool of reference-counted pictures.
 * add() fills the next entry, sharing the previous picture when the frame looks the same. show()
 * walks back from the newest entry to one that is due, takes its own reference on that picture and
 * empties the older entries. A picture with no references stays allocated for a later add() to
 * overwrite.
 */
#include "host/present/frame_store.h"

#include <algorithm>
#include <limits>

namespace host {

pc::Frame FrameStore::Picture::frame() const {
    pc::Frame f;
    f.pixels = pixels;
    f.dac = dac;
    f.videoMode = videoMode;
    return f;
}

namespace {

bool looksTheSame(const FrameStore::Picture& p, const pc::Frame& f) {
    if (p.videoMode != f.videoMode) return false;
    if (!f.showsPicture()) return true;  // black either way
    return std::equal(f.pixels.begin(), f.pixels.end(), p.pixels.begin()) &&
           std::equal(f.dac.begin(), f.dac.end(), p.dac.begin());
}

}  // namespace

int FrameStore::freePicture() {
    for (std::size_t i = 0; i < refs_.size(); ++i)
        if (refs_[i] == 0) return static_cast<int>(i);
    pictures_.push_back(std::make_unique<Picture>());
    refs_.push_back(0);
    return static_cast<int>(pictures_.size() - 1);
}

void FrameStore::release(int picture) {
    if (picture >= 0) --refs_[static_cast<std::size_t>(picture)];
}

void FrameStore::add(const pc::Frame& frame) {
    const Entry& last = entries_[newest_];
    newest_ = (newest_ + 1) % kFrames;
    Entry& e = entries_[newest_];
    int picture = last.picture;
    if (picture < 0 || !looksTheSame(*pictures_[static_cast<std::size_t>(picture)], frame)) {
        release(e.picture);  // the oldest goes first, so its picture can be used again
        e.picture = -1;
        picture = freePicture();
        Picture& p = *pictures_[static_cast<std::size_t>(picture)];
        std::copy(frame.pixels.begin(), frame.pixels.end(), p.pixels.begin());
        std::copy(frame.dac.begin(), frame.dac.end(), p.dac.begin());
        p.videoMode = frame.videoMode;
        p.version = ++versions_;
    }
    // After a new picture, e.picture is already -1 and the release does nothing; a shared one
    // still has to drop the overwritten entry's reference.
    ++refs_[static_cast<std::size_t>(picture)];
    release(e.picture);
    e.picture = picture;
    e.seconds = pc::timeToSeconds(frame.time);
    e.retrace = frame.retrace;
}

const FrameStore::Shown& FrameStore::show(double showSeconds) {
    const Entry* pick = nullptr;
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Adding kFrames keeps the unsigned index from wrapping: newest_ 2 and i 5 give 61.
        const Entry& e = entries_[(newest_ + kFrames - i) % kFrames];
        if (e.picture < 0) break;
        pick = &e;
        if (e.seconds <= showSeconds) break;
    }
    if (!pick) return shown_;
    // This reference keeps the shown picture from being reused once its ring entry is overwritten.
    ++refs_[static_cast<std::size_t>(pick->picture)];
    release(shownPicture_);
    shownPicture_ = pick->picture;
    shown_ = {pictures_[static_cast<std::size_t>(pick->picture)].get(), pick->seconds, pick->retrace};
    // Frames older than the one shown are never to be shown (the picture
    // holds rather than runs back): their pictures are free.
    for (Entry& e : entries_)
        if (e.picture >= 0 && e.seconds < shown_.seconds) {
            release(e.picture);
            e = Entry{};
        }
    return shown_;
}

double FrameStore::nextChange() const {
    double next = std::numeric_limits<double>::infinity();
    // Later entries sharing the shown picture are skipped: with A shown and A, A, B waiting, the
    // answer is B's time.
    for (const Entry& e : entries_)
        if (e.picture >= 0 && e.picture != shownPicture_ && e.seconds > shown_.seconds)
            next = std::min(next, e.seconds);
    return next;
}

void FrameStore::clear() {
    entries_ = {};
    newest_ = kFrames - 1;
    // The pictures stay for reuse, and versions_ runs on so that a new picture never repeats an
    // earlier version.
    std::fill(refs_.begin(), refs_.end(), 0);
    shownPicture_ = -1;
    shown_ = {};
}

}  // namespace host
