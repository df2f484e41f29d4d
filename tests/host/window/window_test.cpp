// The window host on SDL's dummy video driver, with the dummy and the disk
// audio drivers: the show plays, its sound reaches the device, closing the
// window ends it cleanly at once, and the outputs are those of a headless run.
#ifdef ODDBALL_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/app/headless.h"
#include "host/app/window_loader.h"
#include "host/outputs/png.h"
#include "host/present/colour.h"
#include "host/present/frame_store.h"
#include "host/session/show_run.h"
#include "host/window/sdl_window.h"
#include "host/window/window.h"
#include "support/bounded_run.h"
#include "support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends `e` to the window, retrying while its queue is full, until `ended`.
void push(const SDL_Event& e, const std::atomic<bool>& ended) {
    SDL_Event copy = e;
    while (SDL_PushEvent(&copy) < 0 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SDL_Event keyDown(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

// The real and the virtual second of each present of a window run, and with
// ODDBALL_PRESENT_HASH set the hash of the picture the window showed and the
// virtual second it was asked to show.
struct Presents {
    std::vector<double> real, shown;
    std::vector<std::string> hash;
    std::vector<double> asked;
};

Presents readPresentLog(const std::filesystem::path& log) {
    Presents p;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double real = 0, shown = 0, asked = -1;
        std::string hash;
        if (!(fields >> real >> shown)) continue;
        fields >> hash >> asked;
        p.real.push_back(real);
        p.shown.push_back(shown);
        p.hash.push_back(hash);
        p.asked.push_back(asked);
    }
    return p;
}

struct Played {
    host::Report result;
    Presents presents;
};

// A window run as the program makes it, with the window code linked in
// rather than loaded as the module.
host::Report runWindowLinked(const host::Config& config) {
    std::unique_ptr<pc::Host> window;
    const host::SessionOptions session = host::sessionOptions(config, {});
    return host::runSessionWithOutputs(session, [&](host::Problems& problems) {
        const host::WindowOptions options = host::windowOptions(config, session.view.get());
        window.reset(host::oddball_open_window(&options, &problems));
        return window.get();
    });
}

// Plays the show in a window and, from the moment it first shows a picture
// (the first line of its present log), sends `events` (keys, window changes)
// after `seconds` / 2 of real time and closes the window after `seconds`, as
// a user would. A busy machine may take long to open the window; that time
// is not counted.
Played playFor(double seconds, const char* audioDriver, const host::Config& config = {},
               std::vector<SDL_Event> events = {}) {
    const auto log = std::filesystem::temp_directory_path() / ("oddball-presents-" + std::to_string(getpid()));
    std::filesystem::remove(log);
    setenv("ODDBALL_PRESENT_LOG", log.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    std::atomic<bool> ended{false};
    bool shown = false;
    Clock::time_point quitAt{};
    std::thread closer([&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        auto logged = [&] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(log, ec);
            return !ec && size > 0;
        };
        while (!ended && !(shown = logged()) && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ended) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        for (const SDL_Event& e : events) push(e, ended);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        quitAt = Clock::now();
        push(quit, ended);
    });
    Played played{runWindowLinked(config), {}};
    const auto endedAt = Clock::now();
    ended = true;
    closer.join();
    unsetenv("ODDBALL_PRESENT_LOG");
    EXPECT_TRUE(shown) << "no picture was shown: " << played.result.problems;
    if (shown) {
        EXPECT_GT(endedAt, quitAt) << "virtual time must follow real time: the show ended before it was closed";
        EXPECT_LT(std::chrono::duration<double>(endedAt - quitAt).count(), 1.0)
            << "closing the window must end the show at once";
    }
    played.presents = readPresentLog(log);
    std::filesystem::remove(log);
    return played;
}

TEST(Window, PlaysTheSongOnTheDiskAudioDriverAndClosesCleanly) {
    const auto file = std::filesystem::temp_directory_path() / ("oddball-disk-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const host::Report r = playFor(4.0, "disk").result;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.problems.empty()) << r.problems;

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    // 16-bit stereo at the device's rate, about as long as the show ran.
    const std::size_t frames = bytes.size() / 4;
    EXPECT_GT(frames, 3u * 22050);
    double sum = 0;
    int peak = 0;
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
    for (std::size_t i = 0; i < frames * 2; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    const double rms = std::sqrt(sum / static_cast<double>(frames * 2));
    EXPECT_GT(rms, 100.0) << "the song's opening is heard";
    EXPECT_LT(peak, 32767) << "and it does not clip";
}

// The width and height in a PNG file's header.
std::pair<int, int> pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(Window, F12SavesThePictureAsOnScreenOrRawNamedByTheTimeOfDay) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "as on screen");
        const auto dir =
            std::filesystem::temp_directory_path() / ("oddball-f12-" + std::to_string(getpid()) + (raw ? "-raw" : ""));
        std::filesystem::create_directories(dir);
        host::Config config;
        config.scale = 2;
        config.outDir = dir.string();
        config.rawScreenshots = raw;
        const host::Report r =
            playFor(1.0, "dummy", config, {keyDown(SDLK_F12), keyDown(SDLK_F11), keyDown(SDLK_F11)}).result;
        EXPECT_EQ(r.exitCode, 0);
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
        const auto size = files.size() == 1 ? pngSize(files[0]) : std::make_pair(0, 0);
        std::filesystem::remove_all(dir);
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        EXPECT_EQ(name.rfind("oddball-2", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("oddball-20261223-235959-999.png").size()) << name;
        EXPECT_EQ(size, raw ? std::make_pair(320, 200) : std::make_pair(640, 480));
    }
}

// F12 before the window has shown anything says so instead of saving nothing
// in silence; once a picture is on screen, it saves that one.
TEST(Window, F12BeforeAnyPictureSaysWhyNothingIsSaved) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const auto dir = std::filesystem::temp_directory_path() / ("oddball-f12-early-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    host::WindowOptions options;
    options.outDir = dir.string();
    options.writePng = host::writePngRgb;
    std::string error, early, later;
    bool opened, nothingSaved = false;
    {
        host::SdlWindow view(options);
        opened = view.open(error);
        if (opened) {
            testing::internal::CaptureStderr();
            view.handleEvent(keyDown(SDLK_F12));
            early = testing::internal::GetCapturedStderr();
            nothingSaved = std::filesystem::is_empty(dir);
            const std::vector<std::uint8_t> pixels(64000, 1), dac(768, 63);
            pc::Frame frame;
            frame.pixels = pixels;
            frame.dac = dac;
            frame.videoMode = 0x13;
            host::FrameStore store;
            store.add(frame);
            EXPECT_TRUE(view.present(1e9, store.show(1.0), 1.0));
            testing::internal::CaptureStderr();
            view.handleEvent(keyDown(SDLK_F12));
            later = testing::internal::GetCapturedStderr();
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(early, "oddball: no picture on screen yet; no screenshot saved\n");
    EXPECT_TRUE(nothingSaved);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(later, "oddball: saved the screenshot " + files[0].string() + "\n");
}

// With the view (--inspect) the window opens wider by it, the picture keeping
// its size at the left; I (toggleView) hides it and gives the width back,
// and shows it again.
TEST(Window, OpensWiderWithTheViewAndGivesTheWidthBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    static std::vector<std::uint8_t> blank(240 * 480 * 4);
    host::WindowOptions options;
    options.scale = 2;
    options.view = {240, 480, nullptr, [](void*, const pc::Frame&) -> const std::uint8_t* { return blank.data(); }};
    options.viewShown = true;
    {
        host::SdlWindow view(options);
        std::string error;
        ASSERT_TRUE(view.open(error)) << error;
        auto size = [&] {
            SDL_PumpEvents();
            for (SDL_Event e; SDL_PollEvent(&e);) view.handleEvent(e);
            int w = 0, h = 0;
            SDL_GetWindowSize(view.window(), &w, &h);
            return host::Rect{0, 0, w, h};
        };
        EXPECT_EQ(size(), (host::Rect{0, 0, 880, 480}));
        EXPECT_EQ(view.place(), (host::Rect{0, 0, 640, 480}));
        EXPECT_EQ(view.viewPlace(), (host::Rect{640, 0, 240, 480}));
        view.toggleView();
        EXPECT_FALSE(view.viewShown());
        EXPECT_EQ(size(), (host::Rect{0, 0, 640, 480}));
        EXPECT_EQ(view.place(), (host::Rect{0, 0, 640, 480}));
        view.toggleView();
        EXPECT_EQ(size(), (host::Rect{0, 0, 880, 480}));
        EXPECT_EQ(view.viewPlace(), (host::Rect{640, 0, 240, 480}));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window resized by its user fills the largest 4:3 rectangle of its new
// size with sharp, or keeps whole multiples with --integer-scale.
TEST(Window, AResizedWindowPlacesThePictureAnew) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        bool integerScale;
        host::Rect want;
    };
    for (const Case& c : {Case{false, {150, 0, 400, 300}}, Case{true, {190, 30, 320, 240}}}) {
        host::WindowOptions options;
        options.scale = 2;
        options.fit.integerScale = c.integerScale;
        host::SdlWindow view(options);
        std::string error;
        ASSERT_TRUE(view.open(error)) << error;
        SDL_Window* window = nullptr;  // the SdlWindow's, the only one open
        for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        SDL_SetWindowSize(window, 700, 300);
        SDL_PumpEvents();
        for (SDL_Event e; SDL_PollEvent(&e);) view.handleEvent(e);
        EXPECT_EQ(view.place(), c.want) << view.place().w << "x" << view.place().h;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Every regular file below `dir`, by its path relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[std::filesystem::relative(e.path(), dir).string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// The window writes what headless writes, from the same virtual clock, with
// the view beside the picture (--inspect, which adds the view's shot) or
// without it. The disk audio driver with no delay takes the sound as fast as
// it comes, so the audio-paced window plays the 27 s of the show in a few
// seconds.
TEST(Window, WritesTheSameOutputsAsHeadless) {
    const auto root =
        std::filesystem::path(testing::TempDir()) / ("oddball-window-outputs-" + std::to_string(getpid()));
    std::map<std::string, std::string> written[2][2];  // [withView][headless]
    for (const int run : {0, 1, 2, 3}) {
        const bool headless = run & 1, withView = run & 2;
        const auto dir = root / std::to_string(run);
        std::filesystem::create_directories(dir / "d");
        host::Config config;
        config.headless = headless;
        config.cardView = withView;
        config.keyAtSeconds = 0.0;
        config.tracePath = (dir / "t").string();
        config.wavPath = (dir / "w").string();
        config.shotSeconds = {5.0};
        config.outDir = (dir / "d").string();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        const host::Report r = headless ? host::playHeadless(config, {}) : runWindowLinked(config);
        unsetenv("SDL_DISKAUDIODELAY");
        EXPECT_EQ(r.exitCode, 0) << r.problems;
        written[withView][headless] = filesBelow(dir);
    }
    std::filesystem::remove_all(root);
    const auto& plain = written[0][1];
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_GT(plain.at("t").size(), 1000u);
    EXPECT_NE(plain.at("t").find(" exit 0\n"), std::string::npos);
    EXPECT_GT(plain.at("w").size(), 20u * 30870 * 4);
    for (const int withView : {0, 1}) {
        auto& window = written[withView][0];
        EXPECT_EQ(window.size(), plain.size() + withView);
        for (const auto& [name, bytes] : written[withView][1])
            EXPECT_TRUE(window[name] == bytes)
                << name << " differs in the window" << (withView ? " with the view" : "");
    }
    auto withView = written[1][1];
    EXPECT_EQ(withView.erase("d/inspect-0005000.png"), 1u);
    EXPECT_TRUE(withView == plain) << "the outputs differ with --inspect";
}

Presents presentsOf(double seconds, std::vector<SDL_Event> events = {}) {
    const Played played = playFor(seconds, "dummy", {}, std::move(events));
    EXPECT_EQ(played.result.exitCode, 0);
    return played.presents;
}

// The first second of the show is black, then the eyes change every sixth
// retrace: a window that draws only what changed, at most once a refresh,
// presents a few dozen times in 2.5 s, not at each of 175 retraces.
TEST(Window, PresentsOnlyChangedPicturesAndAtMostOncePerRefresh) {
    const Presents p = presentsOf(2.5);
    const std::vector<double>& real = p.real;
    const std::vector<double>& shown = p.shown;
    ASSERT_GE(real.size(), 5u) << "the eyes are shown";
    EXPECT_LE(real.size(), 40u) << "only pictures that changed are drawn";
    for (std::size_t i = 1; i < real.size(); ++i) {
        EXPECT_GE(real[i] - real[i - 1], 0.9 / 60) << "two presents in one refresh, at " << i;
        EXPECT_GT(shown[i], shown[i - 1]) << "an older picture after a newer one, at " << i;
    }
}

TEST(Window, AMinimisedWindowDrawsNothingUntilRestored) {
    // Minimised 1.5 s after the first picture, while the eyes move: the last
    // present comes well before the next 1.5 s are over.
    const Presents p = presentsOf(3.0, {windowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    ASSERT_GE(p.real.size(), 2u);
    EXPECT_LT(p.shown.back(), p.shown.front() + 2.0) << "pictures were drawn while minimised";
    const Presents back =
        presentsOf(3.0, {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)});
    ASSERT_GE(back.real.size(), 2u);
    EXPECT_GT(back.shown.back(), back.shown.front() + 2.0) << "restored, the window shows the show again";
}

// An ffmpeg that takes nothing keeps the show waiting: the window still
// handles its events meanwhile, and closing it ends the run at once (within
// playFor's second), the reason said, the stand-in ffmpeg not left running.
TEST(Window, ClosesAtOnceWhileAStuckFfmpegKeepsTheShowWaiting) {
    signal(SIGPIPE, SIG_IGN);  // as the program does from its start (app/signals)
    const testing_support::ScratchDir dir("stuck-ffmpeg");
    const std::string pidFile = (dir / "pid").string();
    {
        std::ofstream fake(dir / "ffmpeg");
        fake << "#!/bin/sh\necho $$ >'" << pidFile << "'\nexec sleep 600\n";
    }
    chmod((dir / "ffmpeg").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    host::Config config;
    config.videoPath = (dir / "stuck.mkv").string();
    const host::Report r = playFor(2.5, "dummy", config).result;
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.problems.lines().size(), 1u) << r.problems;
    EXPECT_NE(r.problems.lines()[0].find("ffmpeg took nothing after the window was closed"), std::string::npos)
        << r.problems;
    std::ifstream in(pidFile);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid) << "the stand-in ffmpeg never ran";
    EXPECT_NE(kill(pid, 0), 0) << "the stand-in ffmpeg was left running";
    if (pid > 0) kill(pid, SIGKILL);
}

TEST(Window, RunsOnTheDummyAudioDriver) {
    const host::Report r = playFor(1.5, "dummy").result;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.problems.empty()) << r.problems;
}

// A headless run's frames (the whole show, the key pressed at once), kept
// with the hash of each as the window shows it at scale 1 with square pixels
// and no filter: its RGB rows as they are, the same FNV-1a as the present log.
struct KeptFrame {
    std::vector<std::uint8_t> pixels, dac;
    std::uint8_t videoMode = 0;
    std::uint64_t retrace = 0;
    pc::Time time = 0;
    std::string hash;
    bool samePixels = false;  // as the frame before
    pc::Frame frame() const {
        pc::Frame f;
        f.pixels = pixels;
        f.dac = dac;
        f.videoMode = videoMode;
        f.retrace = retrace;
        f.time = time;
        return f;
    }
    double seconds() const { return pc::timeToSeconds(time); }
};

std::string hashOf(const pc::Frame& frame) {
    std::vector<std::uint8_t> rgb(64000 * 3);
    host::frameToRgb(frame, rgb.data());
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : rgb) hash = (hash ^ byte) * 0x100000001b3u;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::vector<KeptFrame> headlessFrames(double from, double to) {
    host::Config config;
    config.headless = true;
    config.keyAtSeconds = 0.0;
    std::vector<KeptFrame> frames;
    const host::Report r = testing_support::runHeadlessBounded(config, {}, 60.0, [&](const pc::Frame& f) {
        const double t = pc::timeToSeconds(f.time);
        if (t < from || t > to) return;
        KeptFrame k{{f.pixels.begin(), f.pixels.end()},
                    {f.dac.begin(), f.dac.end()},
                    f.videoMode,
                    f.retrace,
                    f.time,
                    hashOf(f)};
        k.samePixels = !frames.empty() && frames.back().pixels == k.pixels;
        frames.push_back(std::move(k));
    });
    EXPECT_EQ(r.exitCode, 0) << r.problems;
    return frames;
}

// The hash of the headless picture due at virtual second `seconds` as the
// present log gives it (to the microsecond): the newest frame by then.
std::string headlessHashAt(const std::vector<KeptFrame>& frames, double seconds) {
    std::string hash;
    for (const KeptFrame& f : frames)
        if (f.seconds() < seconds + 0.5e-6) hash = f.hash;
    return hash;
}

// The name that the show reveals at 8.7 s fades in by its palette alone, its
// pixels drawn once: the window must show each step of the fade as the
// headless frame of that time, read back from the window itself, and F12 in
// the middle of the fade must save that step. A view that redrew only when
// pixels change would leave the name dark, then show it at once. The view is
// given the frames and the times one by one, as the host does, presenting
// every changed picture.
TEST(Window, ShowsEachStepOfAPaletteFadeAsHeadlessRendersIt) {
    const std::vector<KeptFrame> frames = headlessFrames(8.3, 10.8);
    ASSERT_GT(frames.size(), 150u);
    std::size_t fadeSteps = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        fadeSteps += frames[i].samePixels && frames[i].hash != frames[i - 1].hash;
    ASSERT_GE(fadeSteps, 20u) << "the span holds a palette fade";

    const auto log = std::filesystem::path(testing::TempDir()) / ("oddball-fade-" + std::to_string(getpid()));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ODDBALL_PRESENT_LOG", log.c_str(), 1);
    setenv("ODDBALL_PRESENT_HASH", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    host::WindowOptions options;
    options.scale = 1;
    options.fit.aspect = host::Aspect::Square;
    options.fit.filter = host::Filter::Nearest;
    options.present = host::PresentMode::EveryRetrace;
    options.rawScreenshots = true;
    options.writePng = host::writePngRgb;
    const auto shots = std::filesystem::path(testing::TempDir()) / ("oddball-fade-f12-" + std::to_string(getpid()));
    std::filesystem::create_directories(shots);
    options.outDir = shots.string();
    // F12 on the tenth step that changes the palette alone.
    std::size_t f12At = 0;
    for (std::size_t i = 1, steps = 0; i < frames.size() && !f12At; ++i)
        if (frames[i].samePixels && frames[i].hash != frames[i - 1].hash && ++steps == 10) f12At = i;
    std::string error;
    bool opened;
    {
        host::SdlWindow view(options);
        host::FrameStore store;
        opened = view.open(error);
        if (opened)
            for (std::size_t i = 0; i < frames.size(); ++i) {
                store.add(frames[i].frame());
                view.present(frames[i].seconds(), store.show(frames[i].seconds()), frames[i].seconds());
                if (i != f12At) continue;
                testing::internal::CaptureStderr();
                view.handleEvent(keyDown(SDLK_F12));
                testing::internal::GetCapturedStderr();
            }
    }
    std::vector<std::uint8_t> saved;
    for (const auto& e : std::filesystem::directory_iterator(shots)) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, e.path().c_str())) continue;
        image.format = PNG_FORMAT_RGB;
        saved.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, saved.data(), 0, nullptr)) saved.clear();
    }
    std::filesystem::remove_all(shots);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("ODDBALL_PRESENT_LOG");
    unsetenv("ODDBALL_PRESENT_HASH");
    const Presents p = readPresentLog(log);
    std::filesystem::remove(log);
    ASSERT_TRUE(opened) << error;
    std::vector<std::uint8_t> expected(64000 * 3);
    host::frameToRgb(frames[f12At].frame(), expected.data());
    EXPECT_TRUE(saved == expected) << "F12 at " << frames[f12At].seconds() << " s did not save the fade's step";

    // The window's picture by the virtual microsecond of the frame it showed.
    std::map<long long, std::string> shown;
    auto microsecond = [](double seconds) { return std::llround(seconds * 1e6); };
    for (std::size_t i = 0; i < p.shown.size(); ++i) shown[microsecond(p.shown[i])] = p.hash[i];
    std::size_t missed = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i > 0 && frames[i].hash == frames[i - 1].hash) continue;
        const auto at = shown.find(microsecond(frames[i].seconds()));
        if (at == shown.end()) {
            ++missed;
            ADD_FAILURE() << "the picture of " << frames[i].seconds() << " s was never shown"
                          << (frames[i].samePixels ? " (only its palette changed)" : "");
        } else {
            EXPECT_EQ(at->second, frames[i].hash) << "the window's picture at " << frames[i].seconds() << " s";
        }
        if (missed > 5) break;
    }
}

// In a real-time window run every picture the window presents, read back
// from the window, is the headless picture of the virtual second it was
// asked to show (or of the picture shown before, which a sound clock that
// steps back holds, or the first before any is due).
TEST(Window, PresentsTheHeadlessPictureOfEachMoment) {
    const std::vector<KeptFrame> frames = headlessFrames(0.0, 10.0);
    host::Config config;
    config.scale = 1;
    config.aspect = host::Aspect::Square;
    config.filter = host::Filter::Nearest;
    setenv("ODDBALL_PRESENT_HASH", "1", 1);
    const Presents p = playFor(2.5, "dummy", config).presents;
    unsetenv("ODDBALL_PRESENT_HASH");
    ASSERT_GE(p.shown.size(), 5u) << "the eyes are shown";
    ASSERT_FALSE(frames.empty());
    double held = frames.front().seconds();
    for (std::size_t i = 0; i < p.shown.size(); ++i) {
        const double due = std::max(p.asked[i], held);
        EXPECT_EQ(p.hash[i], headlessHashAt(frames, due)) << "the picture presented at " << due << " s";
        held = p.shown[i];
    }
}

// F12, F11, F and Alt+Enter belong to the window, and a key held with Ctrl,
// Alt or Meta to the desktop: none of them is a key press for the show (which
// would end it after the credits), as on the page. Any other key is, with
// Shift too.
TEST(Window, ItsOwnKeysNeverReachTheShow) {
    auto with = [](Uint16 mod, SDL_Keycode k) {
        SDL_Event e = keyDown(k);
        e.key.keysym.mod = mod;
        return e;
    };
    auto withAlt = [&](SDL_Keycode k) { return with(KMOD_LALT, k); };
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool reachesTheShow;
    };
    const Case cases[] = {
        {"F12", {keyDown(SDLK_F12)}, false},
        {"F11", {keyDown(SDLK_F11), keyDown(SDLK_F11)}, false},
        {"Alt+Enter", {keyDown(SDLK_LALT), withAlt(SDLK_RETURN), keyDown(SDLK_LALT), withAlt(SDLK_RETURN)}, false},
        {"Alt+keypad Enter",
         {keyDown(SDLK_RALT), withAlt(SDLK_KP_ENTER), keyDown(SDLK_RALT), withAlt(SDLK_KP_ENTER)},
         false},
        {"F", {keyDown(SDLK_f), keyDown(SDLK_f)}, false},
        {"Ctrl+X", {keyDown(SDLK_LCTRL), with(KMOD_LCTRL, SDLK_x)}, false},
        {"Alt+X", {keyDown(SDLK_LALT), with(KMOD_LALT, SDLK_x)}, false},
        {"Meta+X", {keyDown(SDLK_LGUI), with(KMOD_LGUI, SDLK_x)}, false},
        {"a held key's repeat",
         {[&] {
             SDL_Event e = keyDown(SDLK_x);
             e.key.repeat = 1;
             return e;
         }()},
         false},
        {"Shift+X", {keyDown(SDLK_LSHIFT), with(KMOD_LSHIFT, SDLK_x)}, true},
        {"I, the view shown and hidden", {keyDown(SDLK_i), keyDown(SDLK_i)}, false},
        {"a plain key", {keyDown(SDLK_a)}, true},
    };
    for (const Case& c : cases) {
        const auto dir = std::filesystem::path(testing::TempDir()) / ("oddball-keys-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        host::Config config;
        config.scale = 1;
        config.outDir = dir.string();
        config.tracePath = (dir / "t").string();
        const host::Report r = playFor(1.0, "dummy", config, c.events).result;
        std::ifstream in(dir / "t");
        bool key = false;
        for (std::string line; std::getline(in, line);) key = key || line.ends_with(" key");
        in.close();
        std::filesystem::remove_all(dir);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.problems;
        EXPECT_EQ(key, c.reachesTheShow) << c.name
                                         << (key ? " reached the show as a key press" : " was not a key press");
    }
}

}  // namespace

#endif
