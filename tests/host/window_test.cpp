// The window host on SDL's dummy video driver, with the dummy and the disk
// audio drivers: the show plays, its sound reaches the device, and closing
// the window ends it cleanly at once.
#ifdef ODDBALL_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/run.h"
#include "host/sdl_host.h"

namespace {

// Closes the window after `seconds` of real time, as a user would.
host::WindowResult playFor(double seconds, const char* audioDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    host::Config config;
    std::thread closer([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        while (SDL_PushEvent(&quit) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const auto start = std::chrono::steady_clock::now();
    host::WindowResult r = host::runWindow(config, {});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    closer.join();
    EXPECT_LT(took, seconds + 1.0) << "closing the window must end the show at once";
    EXPECT_GT(took, seconds - 0.5) << "virtual time must follow real time";
    return r;
}

TEST(Window, PlaysTheSongOnTheDiskAudioDriverAndClosesCleanly) {
    const auto file = std::filesystem::temp_directory_path() / ("oddball-disk-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const host::WindowResult r = playFor(4.0, "disk");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.error, "");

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

TEST(Window, RunsOnTheDummyAudioDriver) {
    const host::WindowResult r = playFor(1.5, "dummy");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.error, "");
}

}  // namespace

#endif
