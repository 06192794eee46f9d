// The restore-passings dialog's refresh: 50,000 held-back passings filtered against the
// 200,000 passings this console holds, all within the last hour, half of the held-back ones
// already known. Beside it, the set of known pairs built alone (the refresh's own cost is the
// difference) and the filter over a set built beforehand.
#include "console/setup/RestorePassingsModel.h"
#include "core/model/BasePassing.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int64_t kNow = 1'781'697'600'000'000LL;
constexpr size_t kKnown = 200'000;
constexpr size_t kStored = 50'000;

struct Data {
    std::vector<CBasePassing> known;
    std::vector<std::unique_ptr<CBasePassing>> stored;
};

const Data& Passings() {
    static const Data data = [] {
        Data d;
        d.known.reserve(kKnown);
        // 200 transponders passing every 3.6 s on average over the hour, 1 ms apart.
        for (size_t i = 0; i < kKnown; ++i) {
            CBasePassing passing(static_cast<uint32_t>(i + 1));
            passing.SetTransponderCode(1000 + static_cast<uint32_t>(i % 200));
            passing.SetTime(kNow - 3'500'000'000LL + static_cast<int64_t>(i) * 17'000);
            d.known.push_back(passing);
        }
        for (size_t i = 0; i < kStored; ++i) {
            if (i % 2 == 0) {
                d.stored.push_back(std::make_unique<CBasePassing>(d.known[i * 4]));
            } else {
                auto passing = std::make_unique<CBasePassing>(static_cast<uint32_t>(kKnown + i));
                passing->SetTransponderCode(5000 + static_cast<uint32_t>(i % 300));
                passing->SetTime(kNow - 3'000'000'000LL + static_cast<int64_t>(i) * 50'000);
                d.stored.push_back(std::move(passing));
            }
        }
        return d;
    }();
    return data;
}

RestorePassingsModel::KnownWalk Walk() {
    return [](const RestorePassingsModel::KnownVisitor& visit) {
        for (const CBasePassing& passing : Passings().known) {
            visit(passing);
        }
    };
}

constexpr int64_t kCutoff = kNow - 60 * RestorePassingsModel::kMicrosecondsPerMinute;

void BM_KnownSetAlone(benchmark::State& state) {
    const RestorePassingsModel::KnownWalk walk = Walk();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RestorePassingsModel::BuildKnownSet(kCutoff, walk).size());
    }
    state.counters["known"] = static_cast<double>(kKnown);
}
BENCHMARK(BM_KnownSetAlone)->Unit(benchmark::kMillisecond);

void BM_FilterAlone(benchmark::State& state) {
    const RestorePassingsModel::KnownSet known =
        RestorePassingsModel::BuildKnownSet(kCutoff, Walk());
    size_t rows = 0;
    for (auto _ : state) {
        rows = RestorePassingsModel::Filter(kCutoff, Passings().stored, known).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FilterAlone)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State& state) {
    RestorePassingsModel model(Walk(), {});
    for (auto _ : state) {
        model.Refresh(kNow, Passings().stored);
        benchmark::DoNotOptimize(model.GetRowCount());
    }
    state.counters["rows"] = static_cast<double>(model.GetRowCount());
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

}  // namespace
