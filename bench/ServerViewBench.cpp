// A server view of 100 columns with 100, 1,000 and 5,000 rows as the result manager sends it:
// the whole row set (0x8024) to one and to ten subscribers, and a one-row change (0x8026) with
// the row refilled. The baseline is a plain copy of the same payload bytes, measured in the same
// run: a further subscriber should cost little more than that copy, and a one-row change should
// not grow with the number of rows. The counter "bytes" is the size of one 0x8024.
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 100;

// A module that takes every message and drops it, as a kernel that delivered it would.
class SinkModule : public CBaseModule {
public:
    SinkModule() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_bytes += message->GetLength();
            return 1u;
        };
        Bind(reinterpret_cast<CModuleContainer*>(this), 5, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& /*message*/) override { return nullptr; }
    void NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) override {}
    void WriteLog(const std::string&, const std::string&, uint8_t, uint32_t) override {}

    uint64_t m_bytes = 0;
};

// A result row's mix of cells: numbers, names, times, gaps, speeds.
class WideRow : public CBaseViewRow {
public:
    explicit WideRow(uint32_t id) : CBaseViewRow(id) {}
    void FillCells(CBaseDataCommInterface* /*data*/) override {
        ClearCells();
        const int64_t base = static_cast<int64_t>(GetRowId()) * 1'000'003 + m_version;
        for (int column = 0; column < kColumns; ++column) {
            switch (column % 6) {
                case 0:
                    PutDWordCell(static_cast<uint32_t>(base + column));
                    break;
                case 1:
                    PutStringCell("Competitor name");
                    break;
                case 2:
                    PutTimeCell(83'000'000 + base + column);
                    break;
                case 3:
                    PutDiffCell(1'250'000 + column);
                    break;
                case 4:
                    PutDoubleCell(123.456 + column);
                    break;
                default:
                    PutIntegerCell(column);
                    break;
            }
        }
    }
    int m_version = 0;
};

class WideView : public CBaseView {
public:
    WideView(CBaseModule* owner, int rows) : CBaseView(owner, nullptr), m_rowCount(rows) {}
    bool DefineColumns() override {
        static constexpr uint8_t kTypes[] = {0, 3, 4, 6, 2, 1};
        for (int column = 0; column < kColumns; ++column) {
            AddColumn(kTypes[column % 6], "lgHeader_Column", 60, 1, true);
        }
        for (int id = 0; id < m_rowCount; ++id) {
            auto row = std::make_unique<WideRow>(static_cast<uint32_t>(id));
            row->FillCells(nullptr);
            AddRow(std::move(row));
        }
        return true;
    }
    void Subscribe(int count) {
        for (int client = 0; client < count; ++client) {
            CMessage request(0x8021, 5, 0, 0);
            request.SetSource(0x20, static_cast<uint32_t>(client + 1), 0xC11E47);
            AddSubscriber(request, static_cast<uint32_t>(client));
        }
    }

private:
    int m_rowCount;
};

struct Fixture {
    explicit Fixture(int rows, int subscribers) : view(&sink, rows) {
        view.Initialize(CParameters(), "lgView_Results");
        view.Subscribe(subscribers);
    }
    SinkModule sink;
    WideView view;
};

void BM_PlainCopyOfTheWholeSet(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), 1);
    const auto master = fixture.view.MakeUpdateMessage(0, fixture.view.GetRowOrder(), nullptr);
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        copy.assign(master->GetData(), master->GetData() + master->GetLength());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = static_cast<double>(master->GetLength());
}

void WholeSetTo(benchmark::State& state, int subscribers) {
    Fixture fixture(static_cast<int>(state.range(0)), subscribers);
    uint32_t bytes = 0;
    for (auto _ : state) {
        auto master = fixture.view.MakeUpdateMessage(0, fixture.view.GetRowOrder(), nullptr);
        bytes = master->GetLength();
        fixture.view.SendToSubscribers(std::move(master));
    }
    state.counters["bytes"] = bytes;
}

void BM_WholeSetToOneSubscriber(benchmark::State& state) {
    WholeSetTo(state, 1);
}

void BM_WholeSetToTenSubscribers(benchmark::State& state) {
    WholeSetTo(state, 10);
}

void BM_OneRowChange(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Fixture fixture(rows, 1);
    auto* row = static_cast<WideRow*>(fixture.view.FindRow(static_cast<uint32_t>(rows / 2)));
    for (auto _ : state) {
        ++row->m_version;
        row->FillCells(nullptr);
        fixture.view.SendToSubscribers(
            fixture.view.MakeUpdateMessage(CBaseView::kKindModified, {row}, nullptr));
    }
}

}  // namespace

BENCHMARK(BM_PlainCopyOfTheWholeSet)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_WholeSetToOneSubscriber)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_WholeSetToTenSubscribers)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_OneRowChange)->Arg(100)->Arg(1000)->Arg(5000);
