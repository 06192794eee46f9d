// Sorting a 5,000-row virtual list with 50 rows selected: the bare sort (the list's own
// SortView) beside the same sort with the selection kept by record id, and painting a full-HD
// list, which asks only the visible cells.
#include "console/ui/ZListItem.h"
#include "console/ui/ZelListCtrl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 5000;
constexpr int kSelected = 50;

struct Row {
    int id;
    int number;
};

class BenchList : public CZelListCtrl {
public:
    BenchList() {
        AddColumn(1, "No", "lgHeader_No", "", LVCFMT_RIGHT, 60, true);
        AddColumn(2, "Id", "lgHeader_ID", "", LVCFMT_RIGHT, 60, true);
        ShowColumn(1);
        ShowColumn(2);
        // 10007 is prime and larger than kRows, so all numbers differ and the sorted order never
        // depends on ties: row 1 gets 7919, row 2 gets 15838 - 10007 = 5831.
        for (int i = 0; i < kRows; ++i)
            m_rows.push_back({i, (i * 7919) % 10007});
        SetItemCount(kRows);
    }
    bool FillItem(ZListItem& item) const override {
        ++asked;
        const Row& row = m_rows[static_cast<size_t>(item.item)];
        item.text = std::to_string(item.subItem == 0 ? row.number : row.id);
        return true;
    }
    // The id moves with its Row when m_rows is sorted, so it still names the same record once the
    // row index has changed.
    int GetItemRecordID(int row) const override { return m_rows[static_cast<size_t>(row)].id; }
    void SortView() override {
        // The direction flips on each call, the first being ascending, so every later sort has to
        // reverse the order the one before it left.
        m_ascending = !m_ascending;
        std::sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) {
            return m_ascending ? a.number < b.number : b.number < a.number;
        });
    }
    void SelectSpread() {
        // Selects rows 0, 100, 200 and so on up to 4900.
        for (int i = 0; i < kSelected; ++i)
            SetRowSelected(i * (kRows / kSelected), true);
    }

    mutable long asked = 0;

private:
    std::vector<Row> m_rows;
    bool m_ascending = false;
};

void BM_BareSort(benchmark::State& state) {
    BenchList list;
    list.SelectSpread();
    for (auto _ : state)
        list.SortView();
}
BENCHMARK(BM_BareSort)->Unit(benchmark::kMillisecond);

void BM_SortKeepingSelection(benchmark::State& state) {
    BenchList list;
    list.SelectSpread();
    for (auto _ : state)
        list.SortKeepingSelection();
    // Stays at kSelected when the selection survives the sorts.
    state.counters["selected"] = static_cast<double>(list.GetSelectedRows().size());
}
BENCHMARK(BM_SortKeepingSelection)->Unit(benchmark::kMillisecond);

void BM_PaintFullHd(benchmark::State& state) {
    BenchList list;
    list.resize(1920, 1080);
    list.show();
    for (auto _ : state) {
        // Starting from zero in each iteration makes the counter report the last paint alone, not
        // a sum that grows with the iterations.
        list.asked = 0;
        benchmark::DoNotOptimize(list.grab());
    }
    state.counters["cells_asked"] = static_cast<double>(list.asked);
}
BENCHMARK(BM_PaintFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
