// The show from power-on to its first frame (the program's start-up: the
// card found, reset and the song's samples uploaded), in one process, so the
// process's own loading is not counted. The whole run is bench/show.sh's.
//
//   cmake --build build --target bench_show && build/bench/bench_show
#include <benchmark/benchmark.h>

#include "host/session/show_run.h"
#include "pc/host.h"

namespace {

// Switches the machine off at the first retrace.
struct FirstFrameHost : pc::Host {
    pc::HostAnswer timePassed(pc::Time) override { return {.powerOff = true}; }
};

void runToFirstFrame(benchmark::State& state, bool withCard) {
    host::RunSetup setup;
    if (!withCard) setup.cardPort.reset();
    for (auto _ : state) {
        FirstFrameHost h;
        const host::RunResult r = host::playOnMachine(h, setup);
        benchmark::DoNotOptimize(r.endTime);
    }
}

void BM_Show_StartToFirstFrame(benchmark::State& state) { runToFirstFrame(state, true); }
void BM_Show_StartToFirstFrameWithoutCard(benchmark::State& state) { runToFirstFrame(state, false); }

}  // namespace

BENCHMARK(BM_Show_StartToFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show_StartToFirstFrameWithoutCard)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
