// The main of the console's benchmarks that show widgets: they need the widget application, on
// the offscreen platform.
#include "tests/console/kit/OffscreenApplication.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    OffscreenApplication::Get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
