// Decoding the console's pictures: the 33 small record pictures a list loads at start, one
// full-HD result-monitor picture beside Qt's own loader of the same file, and a blended draw of
// that picture into a full-HD image.
#include "console/ui/ZelPng.h"
#include "platform/ui/ZQtDC.h"
#include "tests/console/kit/TestPng.h"

#include <QByteArray>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each picture is 16 by 16 with four samples per pixel, encoded here so that the benchmark's loop
// only decodes.
std::vector<std::string> SmallPictures() {
    std::vector<std::string> pictures;
    for (int i = 0; i < 33; ++i) {
        TestPng file;
        file.colorType = TestPng::kRgba;
        file.width = 16;
        file.height = 16;
        for (int p = 0; p < 16 * 16; ++p) {
            // The first sample is the same across a picture and differs between pictures: i * 7
            // reaches 224 at i = 32, so it does not wrap. The fourth, alpha, changes from pixel to
            // pixel: in picture 1, p = 85 gives 256 % 256 = 0.
            file.samples.insert(file.samples.end(), {uint32_t(i * 7 % 256), uint32_t(p % 256), 90,
                                                     uint32_t((p * 3 + i) % 256)});
        }
        pictures.push_back(file.Encode());
    }
    return pictures;
}

// The picture is built on the first call and kept in a function-local static, so the full-HD
// benchmarks share one encoding. They call this before their loops, which keeps the encoding out
// of the measured time.
const std::string& FullHdPicture() {
    static const std::string picture = [] {
        TestPng file;
        file.colorType = TestPng::kRgba;
        file.width = 1920;
        file.height = 1080;
        // 1920 * 1080 * 4 is 8,294,400 samples; reserving them avoids regrowing the vector while
        // the rows are added.
        file.samples.reserve(size_t(1920) * 1080 * 4);
        for (int y = 0; y < 1080; ++y) {
            for (int x = 0; x < 1920; ++x) {
                file.samples.insert(file.samples.end(),
                                    {uint32_t(x % 256), uint32_t(y % 256), uint32_t((x + y) % 256),
                                     uint32_t(x * y % 256)});
            }
        }
        return file.Encode();
    }();
    return picture;
}

void BM_DecodeSmallPictures(benchmark::State& state) {
    const std::vector<std::string> pictures = SmallPictures();
    for (auto _ : state) {
        for (const std::string& bytes : pictures) {
            // A fresh decoder for each picture, so its construction and destruction are part of
            // the time.
            CZelPng png;
            benchmark::DoNotOptimize(png.ReadFromMemory(bytes.data(), bytes.size()));
        }
    }
}
BENCHMARK(BM_DecodeSmallPictures)->Unit(benchmark::kMicrosecond);

void BM_DecodeFullHd(benchmark::State& state) {
    const std::string& bytes = FullHdPicture();
    for (auto _ : state) {
        CZelPng png;
        benchmark::DoNotOptimize(png.ReadFromMemory(bytes.data(), bytes.size()));
    }
}
BENCHMARK(BM_DecodeFullHd)->Unit(benchmark::kMillisecond);

// The baseline: Qt's PNG loader on the same file.
void BM_QImageLoadFullHd(benchmark::State& state) {
    const std::string& bytes = FullHdPicture();
    // The copy into a QByteArray is made once, outside the loop.
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (auto _ : state) {
        QImage image;
        benchmark::DoNotOptimize(image.loadFromData(data, "PNG"));
    }
}
BENCHMARK(BM_QImageLoadFullHd)->Unit(benchmark::kMillisecond);

void BM_DrawFullHdBlended(benchmark::State& state) {
    const std::string& bytes = FullHdPicture();
    CZelPng png;
    // Decoded once up front: the loop times the device context and the draw. The target is not
    // refilled, so each pass blends over the result of the one before.
    png.ReadFromMemory(bytes.data(), bytes.size());
    QImage target(1920, 1080, QImage::Format_RGB32);
    target.fill(Qt::darkGray);
    for (auto _ : state) {
        ZQtDC dc(&target);
        benchmark::DoNotOptimize(png.Draw(dc, 0, 0));
    }
}
BENCHMARK(BM_DrawFullHdBlended)->Unit(benchmark::kMillisecond);

}  // namespace
