// A result screen of 2,000 objects of a test kind (the record head, a number and a short text
// each) written into a template's datablock and read back into a screen, beside a plain copy of
// the same bytes from one message buffer into another.
#include "console/printing/DrawObject.h"
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/ResultScreen.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kObjects = 2000;

class BenchObject : public CDrawObject {
public:
    // The kind handed to the base is the one RegisterKind registers, so a written object is
    // created as a BenchObject again when the screen is read.
    explicit BenchObject(const CDrawObjectContext& context)
        : CDrawObject(context.comm, context.owner, kText, context.templatePart) {}

    // The base handles the record head first, then the number and the text follow. Reading must
    // take the fields in the order they were written, since the block is read straight through.
    bool Serialize(CPrintDatablock& block, int32_t version, bool writing) override {
        CDrawObject::Serialize(block, version, writing);
        if (writing) {
            block.PutInt32(number).PutString(text);
        } else {
            block.GetInt32(number).GetString(text);
        }
        return !block.Failed();
    }

    int32_t number = 0;
    std::string text;
};

// Reading a screen creates its objects through the factory, so the kind must be registered first.
// Each benchmark does this itself because a filter can run any one of them alone.
void RegisterKind() {
    CDrawObjectFactory::Register(CDrawObject::kText, [](const CDrawObjectContext& context) {
        return std::make_unique<BenchObject>(context);
    });
}

// Positions are spread by two different moduli: object 650 lands at x = 100 + 50 and y = 20 + 650.
void Fill(CResultScreen& screen) {
    for (int i = 0; i < kObjects; ++i) {
        auto object = std::make_unique<BenchObject>(CDrawObjectContext{});
        object->MoveTo({100 + i % 600, 20 + i % 900});
        object->number = i;
        object->text = "Pos " + std::to_string(i);
        screen.AddObject(std::move(object));
    }
}

CPrintDatablock Written() {
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    Fill(screen);
    CPrintDatablock block;
    screen.Serialize(block, 22, true);
    return block;
}

void BM_WriteScreen(benchmark::State& state) {
    RegisterKind();
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    Fill(screen);
    uint32_t bytes = 0;
    for (auto _ : state) {
        // A new block in each pass; writing into the same one again would add to the bytes already
        // there.
        CPrintDatablock block;
        screen.Serialize(block, 22, true);
        bytes = block.GetLength();
        benchmark::DoNotOptimize(block.GetData());
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_WriteScreen)->Unit(benchmark::kMicrosecond);

void BM_ReadScreen(benchmark::State& state) {
    RegisterKind();
    const CPrintDatablock written = Written();
    CPrintDatablock block;
    block.Load(written.GetData(), written.GetLength());
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // The previous pass left the read position at the end of the bytes.
        block.Rewind();
        // The same screen is read into every time, so the count also proves that a read replaces
        // the earlier objects instead of adding 2,000 more. From the second pass on, dropping the
        // old objects is part of the time. The version passed, 22, is the one used for writing.
        if (!screen.Serialize(block, 22, false) || screen.GetOwnObjects().size() != kObjects) {
            state.SkipWithError("the screen did not read back");
            // SkipWithError only marks the run as failed; leaving the loop is up to the code.
            break;
        }
    }
    state.counters["bytes"] = written.GetLength();
}
BENCHMARK(BM_ReadScreen)->Unit(benchmark::kMicrosecond);

void BM_PlainCopyOfTheBytes(benchmark::State& state) {
    RegisterKind();
    const CPrintDatablock written = Written();
    for (auto _ : state) {
        // A new buffer in each pass, to match the new block in BM_WriteScreen.
        CVxBuffer copy(1024);
        copy.PutBytes(written.GetData(), written.GetLength());
        benchmark::DoNotOptimize(copy.GetData());
    }
    state.counters["bytes"] = written.GetLength();
}
BENCHMARK(BM_PlainCopyOfTheBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
