// A 4000 × 3000 track picture made ready for the file server: read, shrunk to 400 high and
// encoded as JPEG in memory, beside Qt's loader reading the same file alone. The JPEG's size is
// reported as a counter.
#include "console/setup/TrackPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A photograph-like picture: gradients with a drawn circuit, saved as a camera would (JPEG).
const std::vector<uint8_t>& CameraPicture() {
    static const std::vector<uint8_t> bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] = qRgb((x * 7 + y) % 256, (y * 3 + x / 5) % 256, (x ^ y) % 256);
            }
        }
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 60));
        painter.drawRoundedRect(400, 400, 3200, 2200, 600, 600);
        painter.end();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return std::vector<uint8_t>(data.begin(), data.end());
    }();
    return bytes;
}

void BM_PrepareTrackPicture(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = CameraPicture();
    size_t jpeg = 0;
    for (auto _ : state) {
        TrackPicture picture = TrackPicture::FromBytes(bytes);
        if (picture.status != TrackPicture::Status::kReady) {
            state.SkipWithError("the picture was not made ready");
            return;
        }
        jpeg = picture.jpeg.size();
        benchmark::DoNotOptimize(picture.jpeg.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg);
    state.counters["source_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PrepareTrackPicture)->Unit(benchmark::kMillisecond);

void BM_QImageLoadOnly(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = CameraPicture();
    for (auto _ : state) {
        QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageLoadOnly)->Unit(benchmark::kMillisecond);

}  // namespace
