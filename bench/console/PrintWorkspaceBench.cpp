// A print template of 20 screens and 500 objects (tables of three columns and test objects)
// loaded into a workspace from its document and written again, beside reading and writing the
// same bytes with a message buffer alone. The file's size is reported with each.
#include "console/printing/PrintDatablock.h"
#include "console/printing/PrintDocument.h"
#include "console/printing/ResultScreen.h"
#include "console/printing/Table.h"
#include "console/printing/Workspace.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/printing/PrintingFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kScreens = 20;
constexpr int kSharedTables = 20;
// Each screen's own objects: 4 tables and 20 test objects, 480 in all.
constexpr int kScreenTables = 4;
constexpr int kScreenTexts = 20;
// 20 + 20 * (4 + 20) = 500, the count BM_LoadWorkspace expects after each load.
constexpr size_t kObjects = kSharedTables + kScreens * (kScreenTables + kScreenTexts);

// The number varies title and position: table 193, the highest used, sits at x = 120 + 33 and y =
// 100 + 193. The caller receives ownership and passes it on to a workspace or screen.
std::unique_ptr<CTable> Table(int n) {
    auto table = std::make_unique<CTable>(CDrawObjectContext{});
    table->MoveTo({120 + n % 40, 100 + n % 700});
    table->viewName = "lgView_Results";
    table->title = "Results " + std::to_string(n);
    table->Columns().resize(3);
    for (int c = 0; c < 3; ++c) {
        table->Columns()[c].key = "lgHeader_Col" + std::to_string(c);
        table->Columns()[c].displayText = "Column " + std::to_string(c);
    }
    return table;
}

// The template's bytes and what reading them takes: the kinds, no printer.
class Template {
public:
    // The members below are built before this body runs, so the services and the test kind are in
    // place when the workspace is filled. The tables' own kind is registered here, since loading
    // the bytes later has to create tables from them.
    Template() {
        services.printer.defaultLayout.reset();
        CTable::Register();
        CWorkspace workspace(nullptr, nullptr, nullptr, nullptr);
        for (int n = 0; n < kSharedTables; ++n) {
            workspace.AddObject(Table(n));
        }
        for (int s = 0; s < kScreens; ++s) {
            workspace.AddScreen();
            // The index fits because the workspace starts without screens: after the call to
            // AddScreen in pass s, the newest screen is number s.
            CResultScreen& screen = *workspace.GetScreen(s);
            for (int n = 0; n < kScreenTables; ++n) {
                // Steps of 10 keep the four tables of one screen apart from those of the next:
                // screen 2 has 20 to 23.
                screen.AddObject(Table(s * 10 + n));
            }
            for (int n = 0; n < kScreenTexts; ++n) {
                CDrawObjectContext context;
                auto text = std::make_unique<TestObject>(context, CDrawObject::kText);
                // The value is different for each test object, as n stays below 100: screen 19 has
                // 1900 to 1919.
                text->value = s * 100 + n;
                text->MoveTo({150 + n * 20, 200 + s * 30});
                screen.AddObject(std::move(text));
            }
        }
        workspace.Write(bytes);
    }

    FakeServices services;
    TestKinds kinds{{CDrawObject::kText}};
    CPrintDatablock bytes;
};

// Shared objects are held by the workspace and the others by their screens. GetOwnObjects leaves
// out the shared ones, so each object is counted once: 20 + 20 * 24 = 500.
size_t Objects(const CWorkspace& workspace) {
    size_t count = workspace.GetObjects().size();
    for (int s = 0; s < workspace.GetScreenCount(); ++s) {
        count += workspace.GetScreen(s)->GetOwnObjects().size();
    }
    return count;
}

void BM_LoadWorkspace(benchmark::State& state) {
    // Declared first and so destroyed last: the services and the registered kinds outlive the
    // document and the workspace that use them.
    Template made;
    CPrintDocument document;
    CWorkspace workspace(nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // Reading uses up the datablock, so the bytes are loaded afresh in each pass and this copy
        // is part of the time.
        document.GetDatablock().Load(made.bytes.GetData(), made.bytes.GetLength());
        // The workspace is reused, so exact counts also show that a load replaces the earlier
        // content; if it added to it, the second pass would find 1,000 objects. Counting only sums
        // 21 list sizes, which is little beside the load.
        if (!workspace.Load(document, true) || Objects(workspace) != kObjects ||
            workspace.GetScreenCount() != kScreens) {
            state.SkipWithError("the template did not load whole");
            break;
        }
    }
    state.counters["bytes"] = made.bytes.GetLength();
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMicrosecond);

void BM_SaveWorkspace(benchmark::State& state) {
    Template made;
    CPrintDocument document;
    document.GetDatablock().Load(made.bytes.GetData(), made.bytes.GetLength());
    CWorkspace workspace(nullptr, nullptr, nullptr, nullptr);
    // Loaded once before the loop, so only the writing is timed, and what is written comes from a
    // loaded template and not from the objects built in memory.
    workspace.Load(document, true);
    uint32_t bytes = 0;
    for (auto _ : state) {
        CPrintDatablock block;
        workspace.Write(block);
        bytes = block.GetLength();
        benchmark::DoNotOptimize(block.GetData());
    }
    // An object lost on loading or writing would make the output shorter. Only the length is
    // compared, not the content, and it is done after the loop to stay out of the time.
    if (bytes != made.bytes.GetLength()) {
        state.SkipWithError("the template did not write back whole");
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_SaveWorkspace)->Unit(benchmark::kMicrosecond);

void BM_BufferReadOfTheBytes(benchmark::State& state) {
    Template made;
    CVxBuffer buffer(1024);
    buffer.PutBytes(made.bytes.GetData(), made.bytes.GetLength());
    // Sized once before the loop, so the passes only copy and do not allocate.
    std::vector<uint8_t> read(made.bytes.GetLength());
    for (auto _ : state) {
        // Back to the start, since the previous pass read to the end of the buffer.
        buffer.Rewind();
        buffer.GetBytes(read.data(), made.bytes.GetLength());
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["bytes"] = made.bytes.GetLength();
}
BENCHMARK(BM_BufferReadOfTheBytes)->Unit(benchmark::kMicrosecond);

void BM_BufferWriteOfTheBytes(benchmark::State& state) {
    Template made;
    for (auto _ : state) {
        // A new buffer in each pass, as BM_SaveWorkspace has a new block, so both include the cost
        // of growing to the full size.
        CVxBuffer copy(1024);
        copy.PutBytes(made.bytes.GetData(), made.bytes.GetLength());
        benchmark::DoNotOptimize(copy.GetData());
    }
    state.counters["bytes"] = made.bytes.GetLength();
}
BENCHMARK(BM_BufferWriteOfTheBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
