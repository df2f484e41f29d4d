// The web host: the show in a browser page, built with Emscripten.
//
// Everything that decides what is shown when and where is the presentation
// core that the window uses too: the pacer (the sound the audio worklet has
// played is the master clock), the frame store, the frame's colours and the
// placement plan. The page's script (page.js, beside it) keeps what only a
// browser can do: the canvas, the audio worklet, the input and the page's own
// controls. It hands this host the worklet's reports and the keys, draws
// each picture the host hands it and, when the page's size changes, asks
// where to draw it.
//
// Waiting is an Asyncify sleep, which returns control to the browser, so the
// program's busy waits stay as they are and the show is the same code as in
// the other hosts. While the show sleeps, the page calls the exports below.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/present/colour.h"
#include "host/present/keys.h"
#include "host/present/options.h"
#include "host/present/placement.h"
#include "host/present/presenter.h"
#include "host/present/scaler.h"
#include "host/present/view_store.h"
#include "host/session/card_view.h"
#include "host/session/seconds.h"
#include "host/session/session.h"
#include "host/session/show_run.h"
#include "pc/host.h"

namespace {

// The page's side of the host, on the module object as `page`.
// clang-format off
// The card's output, interleaved stereo, at clockHz / divisor frames a second.
EM_JS(void, pageAudio, (const std::int16_t* samples, int count, unsigned clockHz, unsigned divisor), {
    Module["page"].audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count), clockHz >>> 0, divisor >>> 0);
});
EM_JS(void, pageEvent, (const char* seconds, const char* line, int length), {
    Module["page"].event(UTF8ToString(seconds), UTF8ToString(line, length));
});
// Key presses (keys, clicks, taps) since the last call.
EM_JS(int, pageKeys, (), {
    return Module["page"].takeKeys();
});
// There is a new picture (oddball_canvas) to hand to the browser.
EM_JS(void, pageDraw, (), {
    Module["page"].draw();
});
// There is a new view beside it (oddball_view).
EM_JS(void, pageDrawView, (), {
    Module["page"].drawView();
});
// clang-format on

double realSeconds() { return emscripten_get_now() / 1000.0; }

// How the page waits: the browser gets control back at least every 20 ms,
// even while the show runs ahead without waiting, so that the page stays
// responsive; each wake runs the show on until it leads by 30 ms more than
// the pacer's lead, so that a wake runs a few retraces, not one, and the
// page wakes about once a picture of the last act (35 a second), not once a
// retrace (70): every wake of the page's thread costs the browser more than
// the show's work in it.
constexpr host::PresenterParams kPageWaits{.fillSeconds = 0.03, .yieldSeconds = 0.02, .pollSeconds = 0.015};
// The card's output goes to the page in blocks of at most this many frames
// (about 15 ms), each a message to the audio output's thread.
constexpr std::size_t kAudioBlockFrames = 480;
// An output's block counted in the lead at most this long.
constexpr double kLongestBlockSeconds = 0.1;
// The sound queued ahead of what is heard, beyond the output's block: twice
// the window's, as a page's thread is kept from feeding its output for
// longer and more often than a window's (garbage collection, layout, a
// browser's other pages and processes on a busy machine), and a sound that
// runs dry is heard as a gap. It delays no picture, which follows what is
// heard; a key reaches the show that much later.
constexpr double kPageLeadSeconds = 0.2;

// One play of the show and what the page reads of it.
struct Page {
    Page() { host::frameToPixels(pc::Frame{}, host::PixelLayout::Rgba, rgba.data()); }  // black until a frame
    host::Presenter presenter{kPageWaits};
    bool sound = false;  // the card's output goes to the page's audio output
    double virtualSeconds = 0;
    unsigned keys = 0;  // pressed since the last answer
    // The picture drawn last, as the browser takes it (RGBA, 320 x 200), and
    // which picture it is.
    std::array<std::uint8_t, pc::Frame::kWidth * pc::Frame::kHeight * 4> rgba{};
    std::uint64_t drawn = ~std::uint64_t{0};
    // The card's output not yet handed to the page, all at one rate.
    std::vector<std::int16_t> pending;
    pc::AudioRate pendingRate;
    // How the page's query asked the picture to be shown.
    host::Fit fit;
    // Where the picture goes on the page, as the page reads it (see oddball_place).
    std::string place;
    // The picture enlarged on the CPU, where the plan says so (sharp on a
    // page without a GPU shader).
    std::optional<host::PictureScaler> enlarger;
    std::vector<std::uint8_t> enlarged;
    // The view beside the picture (I, ?inspect): drawn at each retrace while
    // shown and kept for the retraces the show runs ahead of the sound, so
    // that the view of the frame shown is the one drawn.
    host::CardView view;
    bool viewShown = false;
    host::ViewStore views;
    std::vector<std::uint8_t> viewRgba = std::vector<std::uint8_t>(std::size_t(view.width()) * view.height() * 4, 0);
    std::uint64_t viewDrawn = 0;  // the retrace of the view handed over; 0 for none
    std::array<int, 5> viewPlace{};  // x, y, w, h on the page, and whether it is shown
};

Page& page() {
    static Page p;
    return p;
}

// Hands the page the sound kept back.
void flushAudio(Page& p) {
    if (p.pending.empty()) return;
    pageAudio(p.pending.data(), static_cast<int>(p.pending.size()), p.pendingRate.clockHz, p.pendingRate.divisor);
    p.pending.clear();
}

// The view of the retrace shown (else the newest before it, else the oldest
// kept) to the page, when it is another than the one drawn last.
void chooseView(Page& p, std::uint64_t retrace) {
    const host::ViewStore::View* best = p.views.forRetrace(retrace);
    if (!best || best->retrace == p.viewDrawn) return;
    p.viewDrawn = best->retrace;
    std::copy(best->rgba.begin(), best->rgba.end(), p.viewRgba.begin());
    pageDrawView();
}

// The presenter's calls: the page's clock, its sleep, its keys and its drawing.
class PageTarget : public host::PresentTarget {
public:
    explicit PageTarget(Page& p) : p_(p) {}
    double now() override { return realSeconds(); }
    // An Asyncify sleep, which returns control to the browser; the sound kept
    // back goes to the page first.
    void sleep(double seconds) override {
        flushAudio(p_);
        emscripten_sleep(static_cast<unsigned>(std::ceil(seconds * 1000)));
    }
    bool poll() override {
        const int keys = pageKeys();
        if (keys > 0) p_.keys += static_cast<unsigned>(keys);
        return true;
    }
    // When the frame looks different from the one drawn last, converts it
    // and asks the page to draw it.
    void draw(double, const host::FrameStore::Shown& shown, double) override {
        if (p_.viewShown && shown.picture) chooseView(p_, shown.retrace);
        const std::uint64_t version = shown.picture ? shown.picture->version : 0;
        if (version == p_.drawn) return;
        p_.drawn = version;
        host::frameToPixels(shown.picture ? shown.picture->frame() : pc::Frame{}, host::PixelLayout::Rgba,
                            p_.rgba.data());
        if (p_.enlarger) p_.enlarger->scale(p_.rgba.data(), p_.enlarged.data());
        pageDraw();
    }

private:
    Page& p_;
};

// A string as JSON writes it.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Where the picture goes on the page, as oddball_place hands it over.
struct PagePlace {
    int x, y, width, height;  // the place, in device pixels
    int handedWidth, handedHeight;  // the size of the picture handed over (oddball_canvas)
    int across, down;  // the whole multiples of a sharp enlargement
    host::StretchPlan::Stretch stretch;  // the browser's: "none", "nearest" or "linear"

    std::string json() const {
        const std::array<std::pair<const char*, int>, 8> numbers{{{"x", x},
                                                                  {"y", y},
                                                                  {"width", width},
                                                                  {"height", height},
                                                                  {"handedWidth", handedWidth},
                                                                  {"handedHeight", handedHeight},
                                                                  {"across", across},
                                                                  {"down", down}}};
        std::string out = "{";
        for (const auto& [name, value] : numbers) out += "\"" + std::string(name) + "\":" + std::to_string(value) + ",";
        constexpr std::array<const char*, 3> kStretches{"none", "nearest", "linear"};
        return out + "\"stretch\":" + jsonString(kStretches[static_cast<std::size_t>(stretch)]) + "}";
    }
};

class WebHost : public pc::Host {
public:
    void presentFrame(const pc::Frame& frame) override {
        Page& p = page();
        p.presenter.add(frame);
        if (!p.viewShown || !p.views.due(pc::timeToSeconds(frame.time))) return;
        const host::ViewPicture view = p.view.viewAt(frame);
        p.views.add(frame.retrace, view.rgba.data(), view.rgba.size());
    }

    void playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        Page& p = page();
        if (!p.sound || rate.clockHz == 0) return;
        if (!(rate == p.pendingRate)) flushAudio(p);
        p.pendingRate = rate;
        p.pending.insert(p.pending.end(), frames.begin(), frames.end());
        // Sent, as far as the pacer is concerned, though the page gets it in
        // blocks: it is on its way to the output, before anything later, so
        // the heard time and the lead count it.
        p.presenter.pacer().soundSent(static_cast<double>(frames.size() / 2) / rate.hz());
        if (p.pending.size() >= 2 * kAudioBlockFrames) flushAudio(p);
    }

    pc::HostAnswer timePassed(pc::Time now) override {
        Page& p = page();
        p.virtualSeconds = pc::timeToSeconds(now);
        PageTarget target(p);
        p.presenter.wait(p.virtualSeconds, target);
        const unsigned keys = p.keys;
        p.keys = 0;
        return {.keysPressed = keys};
    }

    bool tracing() const override { return true; }
    void traceEvent(pc::Time t, std::string_view line) override {
        pageEvent(host::formatSeconds(t).c_str(), line.data(), static_cast<int>(line.size()));
    }
};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void oddball_show_view(int shown);

// Plays the whole show once with `commandTail` as the DOS command tail and
// returns the program's exit code; `withSound`: the page's audio output runs
// and its reports pace the show, else the real clock does. `blockSeconds`:
// how much sound the output takes at a time (the browser's own buffer, 0
// when it does not say), which the show keeps queued beyond its lead, so
// that a block taken at once leaves as much for a stall of the page's
// thread as a small one would. The page calls it again to play again.
EMSCRIPTEN_KEEPALIVE int oddball_play(const char* commandTail, int withSound, double blockSeconds) {
    Page& p = page();
    host::PacerParams params;
    params.leadSeconds = kPageLeadSeconds + std::clamp(blockSeconds, 0.0, kLongestBlockSeconds);
    p.sound = withSound != 0;
    p.presenter.start(realSeconds(), params, p.sound);  // pictures wait for the page's sound
    p.virtualSeconds = 0;
    p.keys = 0;
    p.drawn = ~std::uint64_t{0};
    p.pending.clear();
    oddball_show_view(p.viewShown);  // no view of the last play
    WebHost host;
    host::RunSetup setup;
    setup.commandTail = commandTail ? commandTail : "";
    setup.watcher = &p.view.watcher();  // the page may show the view at any time
    const int code = host::runSession(setup, {}, [&](host::Problems&) { return &host; }).exitCode;
    PageTarget target(p);
    p.presenter.clear(target);  // none left: black
    return code;
}

// Room for `bytes` of text from the page (a key's name, the query), which
// the page writes there itself: calls in and out of the program go straight
// to its exports, since ccall hands back a promise while the show sleeps.
EMSCRIPTEN_KEEPALIVE char* oddball_text(int bytes) {
    static std::vector<char> text;
    text.assign(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
    return text.data();
}

// What a key does, by the hosts' one key rule: "show", "fullscreen",
// "screenshot" (which the page has not) or "none", for the browser's name of
// the key (KeyboardEvent.key) and the modifiers held.
EMSCRIPTEN_KEEPALIVE const char* oddball_key_action(const char* name, int ctrl, int alt, int meta, int repeat) {
    const host::KeyPress press{.key = host::keyOfBrowserName(name ? name : ""),
                               .ctrl = ctrl != 0,
                               .alt = alt != 0,
                               .meta = meta != 0,
                               .repeat = repeat != 0};
    return host::keyActionName(host::keyAction(press));
}

// The audio output's report, made at `realMs` (the page's clock): it has
// played `playedSeconds` of the sound sent since the start of the play, and
// `latencySeconds` more lie between it and the ear.
EMSCRIPTEN_KEEPALIVE void oddball_sound_played(double realMs, double playedSeconds, double latencySeconds) {
    Page& p = page();
    if (p.sound) p.presenter.pacer().soundPlayed(realMs / 1000.0, playedSeconds, latencySeconds);
}

// The page's sound will not run for this play: the real clock paces from now.
EMSCRIPTEN_KEEPALIVE void oddball_sound_lost() {
    Page& p = page();
    p.sound = false;
    p.presenter.soundLost();
}

// The rate the song sets the card to, as its output clock and divisor, which
// the page asks of its audio output, so that the card's output plays as it is.
EMSCRIPTEN_KEEPALIVE unsigned oddball_song_clock() { return host::songRate().clockHz; }
EMSCRIPTEN_KEEPALIVE unsigned oddball_song_divisor() { return host::songRate().divisor; }

// The picture's size, and the picture drawn last in RGBA.
EMSCRIPTEN_KEEPALIVE int oddball_picture_width() { return pc::Frame::kWidth; }
EMSCRIPTEN_KEEPALIVE int oddball_picture_height() { return pc::Frame::kHeight; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* oddball_picture() { return page().rgba.data(); }

// The frame shown last: its retrace (-1 for none), its virtual second, and
// the second heard when it was chosen.
EMSCRIPTEN_KEEPALIVE double oddball_shown_retrace() {
    const auto& s = page().presenter.frames().shown();
    return s.picture ? static_cast<double>(s.retrace) : -1;
}
EMSCRIPTEN_KEEPALIVE double oddball_shown_seconds() {
    const auto& s = page().presenter.frames().shown();
    return s.picture ? s.seconds : 0;
}
EMSCRIPTEN_KEEPALIVE double oddball_shown_heard() { return page().presenter.heard(); }
// The virtual second at which the picture next changes, as far as the frames
// kept tell (-1 when none kept differs from the one shown): a page whose
// sound is past it shows a picture late.
EMSCRIPTEN_KEEPALIVE double oddball_shown_changes() {
    const double next = page().presenter.frames().nextChange();
    return std::isfinite(next) ? next : -1;
}

// How far the show has come, and the second being heard at `realMs` when the
// sound paces it (negative when the real clock does).
EMSCRIPTEN_KEEPALIVE double oddball_virtual_seconds() { return page().virtualSeconds; }
EMSCRIPTEN_KEEPALIVE double oddball_heard(double realMs) {
    Page& p = page();
    const double real = realMs / 1000.0;
    return p.sound && p.presenter.pacer().soundPaces(real) ? p.presenter.pacer().advanceTo(real) : -1;
}

// The page's query (location.search), read by the program's option table,
// as JSON: {"silent", "autostart", "filter", "aspect", "cardView", "problems":
// [a line each]}. The filter and the aspect are kept for oddball_place.
EMSCRIPTEN_KEEPALIVE const char* oddball_read_query(const char* search) {
    static std::string json;
    const host::QueryRead q = host::readQuery(search ? search : "");
    page().fit = {q.config.aspect, q.config.filter, false};
    json = std::string("{\"silent\":") + (q.config.silent ? "true" : "false") +
           ",\"autostart\":" + (q.config.autostart ? "true" : "false") +
           ",\"filter\":" + jsonString(host::filterName(q.config.filter)) +
           ",\"aspect\":" + jsonString(host::aspectName(q.config.aspect)) +
           ",\"cardView\":" + (q.config.cardView ? "true" : "false") + ",\"problems\":[";
    for (std::size_t i = 0; i < q.problems.size(); ++i) json += (i ? "," : "") + jsonString(q.problems[i]);
    json += "]}";
    return json.c_str();
}

// Where the picture goes on a page of w x h device pixels, as the query asked
// (oddball_read_query), the browser stretching it. `shader`: the page
// enlarges a sharp picture with a shader of its own on a GPU, from the
// 320 x 200 picture by the whole multiples given; else the picture handed
// over (oddball_canvas) is already sharp at the place's size. A PagePlace,
// as JSON.
EMSCRIPTEN_KEEPALIVE const char* oddball_place(int w, int h, int shader) {
    Page& p = page();
    const host::Fit& fit = p.fit;
    host::Rect r;
    if (p.viewShown) {
        const host::SideBySide beside = host::placeBeside(w, h, p.view.width(), p.view.height(), fit);
        r = beside.picture;
        p.viewPlace = {beside.view.x, beside.view.y, beside.view.w, beside.view.h, 1};
    } else {
        r = host::placePicture(w, h, fit);
        p.viewPlace = {};
    }
    // Nearest and smooth are the browser's own stretches; sharp is a shader's
    // where the page has one on a GPU, else the CPU's, straight to the place.
    const bool cpuSharp = fit.filter == host::Filter::Sharp && !shader;
    const host::StretchPlan plan = host::planStretch(r, fit.filter, !cpuSharp);
    const bool enlarge = plan.cpuW != pc::Frame::kWidth || plan.cpuH != pc::Frame::kHeight;
    if (!enlarge) {
        p.enlarger.reset();
    } else if (!p.enlarger || p.enlarger->width() != plan.cpuW || p.enlarger->height() != plan.cpuH) {
        p.enlarger.emplace(4, plan.cpuW, plan.cpuH, plan.cpuFilter);
        p.enlarged.assign(static_cast<std::size_t>(plan.cpuW) * plan.cpuH * 4, 0);
    }
    if (p.enlarger) p.enlarger->scale(p.rgba.data(), p.enlarged.data());
    const host::StretchPlan sharp = host::planStretch(r, host::Filter::Sharp, true);
    const PagePlace place{.x = r.x,
                          .y = r.y,
                          .width = r.w,
                          .height = r.h,
                          .handedWidth = plan.cpuW,
                          .handedHeight = plan.cpuH,
                          .across = sharp.cpuW / pc::Frame::kWidth,
                          .down = sharp.cpuH / pc::Frame::kHeight,
                          .stretch = plan.stretch};
    p.place = place.json();
    return p.place.c_str();
}

// The view beside the picture: its size, the view drawn last (RGBA), whether
// it is shown (the page then places again), and where the last
// oddball_place put it: x, y, w, h in device pixels, and 1 when shown.
EMSCRIPTEN_KEEPALIVE int oddball_view_width() { return page().view.width(); }
EMSCRIPTEN_KEEPALIVE int oddball_view_height() { return page().view.height(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* oddball_view() { return page().viewRgba.data(); }
EMSCRIPTEN_KEEPALIVE void oddball_show_view(int shown) {
    Page& p = page();
    p.viewShown = shown != 0;
    p.views.clear();
    p.viewDrawn = 0;
}
EMSCRIPTEN_KEEPALIVE const int* oddball_view_place() { return page().viewPlace.data(); }

// The picture to hand the browser: 320 x 200 RGBA, or enlarged as the last
// oddball_place said.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* oddball_canvas() {
    Page& p = page();
    return p.enlarger ? p.enlarged.data() : p.rgba.data();
}

}  // extern "C"
