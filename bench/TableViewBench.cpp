// A mirrored result view during a race: a sorted, grouped view of 300 rows and 40 columns that
// takes modified rows several times a second, a full row set now and then, and the JSON export
// of the online feeds; and a long list re-sorted by a text column. The baseline is the decoding
// of the same cells alone, without the view.
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/VxBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// PutRow takes positions and names modulo this number, so both stay within 300 values even in a
// view with more rows.
constexpr int kRows = 300;
constexpr int kColumns = 40;
constexpr int kGroups = 6;

// The column types of a wide result view: position, number, name, class, laps, times, gaps,
// transponders, and more of the same.
uint8_t ColumnType(int column) {
    // The sixteen types repeat across wider views: column 21 reads entry 21 % 16 = 5, type 4.
    // sizeof equals the entry count because each entry is one byte.
    static constexpr uint8_t kTypes[] = {1, 3, 3, 3, 0, 4, 4, 6, 6, 9, 5, 2, 7, 8, 3, 0};
    return kTypes[column % sizeof kTypes];
}

// The benchmarks sort by the fixed position and name keys; the numbered keys keep the remaining
// columns distinct.
std::string ColumnKey(int column) {
    switch (column) {
        case 0:
            return "lgHeader_Pos";
        case 1:
            return "lgHeader_No";
        case 2:
            return "lgHeader_Name";
        default:
            return "lgHeader_Column" + std::to_string(column);
    }
}

// Queries the changed rows on each notification, so a measured update includes the cost of an
// observer that reads them.
class CountingObserver : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t /*kind*/, CVxView* view) override {
        m_rows += view->GetChangedRows().size();
    }

private:
    size_t m_rows = 0;
};

// Writes the column block that ResultView passes to SerializeColumns. The types come from
// ColumnType, which PutRow follows too, so declared types and cell bytes agree.
void PutColumns(CVxBuffer& buffer, int columns) {
    buffer.PutInt32(1).PutUInt8(0).PutString("lgLabel_Competitor_Columns");
    buffer.PutInt32(columns);
    for (int c = 0; c < columns; ++c) {
        buffer.PutInt32(c).PutUInt8(0).PutUInt8(ColumnType(c)).PutString("Caption");
        buffer.PutString(ColumnKey(c)).PutInt32(60).PutUInt8(1).PutUInt8(1);
    }
}

// Keys 0 to 5 match the group PutRow assigns with id % kGroups. BM_ModifiedRows20DecodeOnly steps
// over these entries field by field, so a change of layout here needs the same change there.
void PutAttributes(CVxBuffer& buffer) {
    buffer.PutInt32(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        const std::string title = "Class " + std::to_string(g);
        buffer.PutInt32(g).PutString(title).PutString(title);
    }
}

// A row as the server writes it; `round` changes the position and the times.
void PutRow(CVxBuffer& buffer, int32_t id, int columns, int round) {
    // Each round shifts the positions by seven and wraps: id 295 in round 1 gives 302 % 300 + 1 =
    // 3.
    const int32_t position = (id + round * 7) % kRows + 1;
    buffer.PutInt32(id).PutInt32(id % kGroups).PutUInt16(static_cast<uint16_t>(id)).PutInt32(0);
    for (int c = 0; c < columns; ++c) {
        const int64_t time = 60'000'000LL + id * 1'000LL + round * 10'000LL + c;
        switch (ColumnType(c)) {
            case 0:
            case 7:
            case 8:
                buffer.PutUInt32(static_cast<uint32_t>(id + c)).PutUInt8(0).PutString("1234");
                break;
            case 1:
                buffer.PutInt32(position).PutUInt8(0).PutString(std::to_string(position));
                break;
            case 2:
                buffer.PutDouble(position * 1.5).PutUInt8(0).PutString("123.5");
                break;
            case 3:
                // Here the text precedes the single byte, the reverse of the other cells. 7919
                // shares no factor with 300, so the names are scattered without repeating within
                // 300 ids: ids 1, 2 and 3 give 119, 238 and 57.
                buffer
                    .PutString(c == 1   ? std::to_string(id * 3 % 997)
                               : c == 2 ? "Competitor " + std::to_string(id * 7919 % kRows)
                                        : "Text value")
                    .PutUInt8(0);
                break;
            case 4:
            case 6:
                buffer.PutInt64(time).PutUInt8(3).PutString("1:00.123");
                break;
            case 5:
                buffer.PutInt64(time)
                    .PutInt64(0x7FFFFFFFFFFFFFFF)
                    .PutUInt8(1)
                    .PutUInt8(0)
                    .PutUInt8(3);
                buffer.PutUInt8(0).PutString("1:00.123");
                break;
            default:
                // Of the types in ColumnType's table, 9 is the one that lands here.
                buffer.PutInt32(1)
                    .PutUInt8(0)
                    .PutUInt32(100000 + id)
                    .PutString(std::to_string(100000 + id));
                break;
        }
    }
}

// Copies the written bytes into a buffer sized to exactly their length and rewinds it, so that
// reading starts at the first byte and ends where the writing did.
CVxBuffer Fixed(CVxBuffer&& written) {
    CVxBuffer buffer(64);
    buffer.SetSize(written.GetLength());
    std::memcpy(buffer.GetData(), written.GetData(), written.GetLength());
    buffer.Rewind();
    return buffer;
}

// Builds what both Serialize and ApplyModifiedRows are given: the groups, the row count, then the
// rows.
CVxBuffer RowMessage(const std::vector<int32_t>& ids, int columns, int round) {
    CVxBuffer buffer(64);
    PutAttributes(buffer);
    buffer.PutInt32(static_cast<int32_t>(ids.size()));
    for (const int32_t id : ids) {
        PutRow(buffer, id, columns, round);
    }
    return Fixed(std::move(buffer));
}

std::vector<int32_t> AllIds(int rows) {
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < rows; ++id) {
        ids.push_back(id);
    }
    return ids;
}

// Twenty rows spread over the field, as a lap of a race brings them.
std::vector<int32_t> ChangedIds(int round) {
    std::vector<int32_t> ids;
    // Steps of 15 cover the 300 ids exactly once round, so the twenty ids are distinct. Round 1
    // gives 1, 16, 31 up to 286, which fall in groups 1 and 4.
    for (int i = 0; i < 20; ++i) {
        ids.push_back((i * 15 + round) % kRows);
    }
    return ids;
}

struct ResultView {
    ResultView(int rows, int columns, int32_t grouping, const std::string& sortKey) {
        view = std::make_unique<CVxView>("lgView_Results", 0, false, CParameters(), grouping);
        observer.AttachView(view.get());
        CVxBuffer written(64);
        PutColumns(written, columns);
        CVxBuffer block = Fixed(std::move(written));
        // The columns must go in before the rows, because the row bytes carry no cell types of
        // their own.
        view->SerializeColumns(block, true);
        CVxBuffer full = RowMessage(AllIds(rows), columns, 0);
        view->Serialize(full, true);
        view->SetSortColumn(sortKey, true);
    }

    std::unique_ptr<CVxView> view;
    // Declared after the view, so it is destroyed first, while the view it was attached to still
    // exists.
    CountingObserver observer;
};

void BM_ModifiedRows20(benchmark::State& state) {
    ResultView result(kRows, kColumns, 1, "lgHeader_Pos");
    // Both messages hold the same ids in different rounds, so each pass brings new positions and
    // times: id 1 alternates between positions 9 and 16.
    CVxBuffer messages[2] = {RowMessage(ChangedIds(1), kColumns, 1),
                             RowMessage(ChangedIds(1), kColumns, 2)};
    int i = 0;
    for (auto _ : state) {
        CVxBuffer& message = messages[i++ & 1];
        // Applying a message reads it through, so it has to be rewound before its next use.
        message.Rewind();
        result.view->ApplyModifiedRows(message);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_ModifiedRows20)->Unit(benchmark::kMicrosecond);

// Baseline: the same twenty rows decoded into one row of the view's cell types, nothing else.
void BM_ModifiedRows20DecodeOnly(benchmark::State& state) {
    ResultView result(kRows, kColumns, 1, "lgHeader_Pos");
    CVxViewRow row(0);
    // Takes the cell types from a row of the filled view, since the message does not state them.
    row.CopyCellTypes(*result.view->GetVisibleRow(2));
    CVxBuffer message = RowMessage(ChangedIds(1), kColumns, 1);
    for (auto _ : state) {
        message.Rewind();
        int32_t count = 0;
        message.GetInt32(count);
        // Passes over the group entries to reach the row count behind them.
        for (int a = 0; a < kGroups; ++a) {
            int32_t key = 0;
            std::string text;
            message.GetInt32(key).GetString(text).GetString(text);
        }
        message.GetInt32(count);
        for (int32_t r = 0; r < count; ++r) {
            int32_t id = 0;
            // The id stands ahead of the part that the row decodes itself, so it is taken off
            // first.
            message.GetInt32(id);
            row.Serialize(message, true);
        }
        benchmark::DoNotOptimize(row.GetCell(0));
    }
}
BENCHMARK(BM_ModifiedRows20DecodeOnly)->Unit(benchmark::kMicrosecond);

void BM_FullView(benchmark::State& state) {
    ResultView result(kRows, kColumns, 1, "lgHeader_Pos");
    // Successive full sets differ by one round, which moves each of the 300 rows to another
    // position.
    CVxBuffer messages[2] = {RowMessage(AllIds(kRows), kColumns, 1),
                             RowMessage(AllIds(kRows), kColumns, 2)};
    int i = 0;
    for (auto _ : state) {
        CVxBuffer& message = messages[i++ & 1];
        message.Rewind();
        result.view->Serialize(message, true);
    }
}
BENCHMARK(BM_FullView)->Unit(benchmark::kMicrosecond);

void BM_ExportJson(benchmark::State& state) {
    ResultView result(kRows, kColumns, 1, "lgHeader_Pos");
    for (auto _ : state) {
        std::string json = result.view->ExportJson();
        benchmark::DoNotOptimize(json.data());
    }
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMicrosecond);

void BM_SortByText5000(benchmark::State& state) {
    // Four columns without grouping keep the weight on the sort. The 5000 rows share 300 names, so
    // 16 or 17 rows tie on each.
    ResultView result(5000, 4, 0, "lgHeader_Pos");
    bool ascending = true;
    for (auto _ : state) {
        // Flipping first means each call asks for an order other than the current one; the first
        // pass sorts descending.
        ascending = !ascending;
        result.view->SetSortColumn("lgHeader_Name", ascending);
    }
}
BENCHMARK(BM_SortByText5000)->Unit(benchmark::kMicrosecond);

}  // namespace
