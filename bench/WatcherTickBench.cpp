// One watcher tick over a fake desktop of n browser frames, all known (the steady state between popups),
// against the bare walk of the same windows.
#include <benchmark/benchmark.h>

#include "engine/ProcessWatcher.h"
#include "fakes/EngineFakes.h"

namespace {

using velmora::engine::ProcessWatcher;
using velmora::fakes::EngineFixture;

void OpenFrames(EngineFixture& fx, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) fx.desktop.Open("IEFrame", "Page " + std::to_string(i));
    fx.SetLastUrl("http://example.com/");
}

void BM_WatcherTick(benchmark::State& state) {
    EngineFixture fx;
    OpenFrames(fx, state.range(0));
    ProcessWatcher watcher(fx.engine.ports.Watcher(), nullptr);
    watcher.RefreshKnownList();
    for (auto _ : state) watcher.m_oTmrProcessWatcher_TimerFired(0);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WatcherTick)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

void BM_BareWalk(benchmark::State& state) {
    EngineFixture fx;
    OpenFrames(fx, state.range(0));
    for (auto _ : state) {
        velmora::engine::DistinctLongList frames;
        velmora::engine::CollectBrowserFrames(fx.desktop, frames);
        benchmark::DoNotOptimize(frames.Count());
    }
}
BENCHMARK(BM_BareWalk)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
