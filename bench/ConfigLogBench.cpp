// RefreshLog over logs of growing length: one pass over the file, whatever its size.
#include <benchmark/benchmark.h>

#include "fakes/ConfigFakes.h"

namespace {

void BM_RefreshLog(benchmark::State& state) {
    velmora::fakes::ConfigFixture fx;
    auto& lines = fx.files.files[fx.engine.logFileName];
    for (int64_t i = 0; i < state.range(0); ++i) {
        lines.push_back("http://ads" + std::to_string(i % 40) + ".example/popup/" + std::to_string(i) +
                        ".html");
    }
    fx.Create();
    for (auto _ : state) fx.window->RefreshLog();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RefreshLog)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
