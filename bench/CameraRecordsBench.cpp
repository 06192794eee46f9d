#include "core/foundation/VxBuffer.h"
#include "core/model/BaseFrameData.h"
#include "tests/fakes/FrameRecordBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// What a reply of frame blocks costs the console: ten blocks of 1,000 lines with a 1 MB image
// each, read from the message and handed to the viewer's blocks, beside a plain read of the same
// byte vectors from a buffer; and the line headers of one block built from its header bytes.
namespace {

constexpr int kBlocks = 10;
constexpr uint32_t kLines = 1000;
constexpr size_t kImageBytes = 1 << 20;

FrameRecordBuilder Lines(int block) {
    std::vector<uint8_t> image(kImageBytes);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 31 + block);
    }
    FrameRecordBuilder lines(1'000'000'000LL + block * 1'000'000LL, 1000, kLines);
    lines.SetImage(std::move(image), 3);
    return lines;
}

// The blocks as a reply carries them, one buffer each.
const std::vector<std::unique_ptr<CVxBuffer>>& BlockMessages() {
    static const auto messages = [] {
        std::vector<std::unique_ptr<CVxBuffer>> list;
        for (int block = 0; block < kBlocks; ++block) {
            auto buffer = std::make_unique<CVxBuffer>(64);
            Lines(block).Block(static_cast<uint32_t>(block)).Serialize(*buffer, false);
            list.push_back(std::move(buffer));
        }
        return list;
    }();
    return messages;
}

// Only the image and header byte vectors of the same blocks.
const std::vector<std::unique_ptr<CVxBuffer>>& PlainMessages() {
    static const auto messages = [] {
        std::vector<std::unique_ptr<CVxBuffer>> list;
        for (int block = 0; block < kBlocks; ++block) {
            const CBaseFrameData data = Lines(block).Block(static_cast<uint32_t>(block));
            auto buffer = std::make_unique<CVxBuffer>(64);
            buffer->PutByteVector(data.imageBytes);
            buffer->PutByteVector(data.headerBytes);
            list.push_back(std::move(buffer));
        }
        return list;
    }();
    return messages;
}

// Each block read into a temporary and handed to the block the viewer keeps, which builds its
// line headers: the time per reply of ten blocks. The viewer's block takes the one read (moved)
// or a copy of it.
template <bool kMove>
void ReadAndAssignFrameBlocks(benchmark::State& state) {
    const auto& messages = BlockMessages();
    std::vector<CBaseFrameData> kept(kBlocks);
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            CVxBuffer& message = *messages[block];
            message.Rewind();
            CBaseFrameData received;
            received.Serialize(message, true);
            if (message.Failed()) {
                state.SkipWithError("block did not read");
                return;
            }
            if constexpr (kMove) {
                kept[block] = std::move(received);
            } else {
                kept[block] = received;
            }
        }
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetBytesProcessed(state.iterations() * kBlocks * static_cast<int64_t>(kImageBytes));
}

void BM_ReadAndAssignFrameBlocks(benchmark::State& state) {
    ReadAndAssignFrameBlocks<true>(state);
}
BENCHMARK(BM_ReadAndAssignFrameBlocks)->Unit(benchmark::kMicrosecond);

void BM_ReadAndCopyFrameBlocks(benchmark::State& state) {
    ReadAndAssignFrameBlocks<false>(state);
}
BENCHMARK(BM_ReadAndCopyFrameBlocks)->Unit(benchmark::kMicrosecond);

// The yardstick: the same image and header byte vectors read from a buffer into vectors.
void BM_PlainByteVectorRead(benchmark::State& state) {
    const auto& messages = PlainMessages();
    std::vector<std::vector<uint8_t>> images(kBlocks);
    std::vector<std::vector<uint8_t>> headers(kBlocks);
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            CVxBuffer& message = *messages[block];
            message.Rewind();
            std::vector<uint8_t> image;
            std::vector<uint8_t> header;
            message.GetByteVector(image).GetByteVector(header);
            images[block] = std::move(image);
            headers[block] = std::move(header);
        }
        benchmark::DoNotOptimize(images.data());
        benchmark::DoNotOptimize(headers.data());
    }
    state.SetBytesProcessed(state.iterations() * kBlocks * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_PlainByteVectorRead)->Unit(benchmark::kMicrosecond);

// The 1,000 line headers of one block from its header bytes.
void BM_BuildLineHeaders(benchmark::State& state) {
    CBaseFrameData block = Lines(0).Block(0);
    for (auto _ : state) {
        block.BuildLineHeaders();
        benchmark::DoNotOptimize(block.GetLineHeaders().data());
    }
    state.counters["headers"] = static_cast<double>(block.GetLineHeaders().size());
}
BENCHMARK(BM_BuildLineHeaders)->Unit(benchmark::kMicrosecond);

}  // namespace
