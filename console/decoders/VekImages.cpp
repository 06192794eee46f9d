#include "console/decoders/VekImages.h"

#include "console/ui/ZelPng.h"
#include "core/foundation/SystemFunctions.h"

namespace {

// The picture resources in image order; 0 for an entry that keeps its place without a picture.
constexpr std::array<int, CVekImages::kImageCount> kResourceIds = {
    16508, 16509, 16510, 16511, 16512, 16513, 16514,  // units: grey, red and grey of three models
    16515, 16516, 16517, 16518,                       // marks: cross, tick, question, exclamation
    16520, 16521, 16522, 16524, 16523,  // serial port, link, small unit, stop, warning
    16525, 16526, 16527,                // satellite dishes: green, red, yellow
    0,                                  // no picture
    16529, 16532, 16531, 16530, 16533,  // bar, small flat units, flag arrows
    16602, 16604, 16608, 16616, 16606,  // orange unit, display, envelope, camera, globe
    16507, 16626, 16623, 16619,         // dots: green, yellow, red, grey
    16629, 0,     16607,                // dark bar, no picture, stopwatch
    16609, 16611,                       // base station: active, inactive
    16655, 16617, 16658,                // antennas: active, green, inactive
};

}  // namespace

CVekImages::CVekImages() = default;

CVekImages::~CVekImages() = default;

CVekImages& CVekImages::Instance() {
    static CVekImages images;
    return images;
}

int CVekImages::GetImageIndex(int typeCode, bool active) {
    switch (typeCode & 0xFF) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 8:
        case 9:
            return active ? 1 : 2;
        case 4:
        case 6:
            return active ? 3 : 4;
        case 23:
            return active ? 25 : 6;
        case 32:
            return 0;
        case 38:
            return active ? 37 : 38;
        case 53:
            return active ? 39 : 41;
        case 240:
            return 29;
        default:
            return active ? 5 : 6;
    }
}

int CVekImages::GetImageResourceId(int typeCode, bool active) {
    return GetResourceId(GetImageIndex(typeCode, active));
}

int CVekImages::GetResourceId(int index) {
    if (index < 0 || index >= kImageCount) {
        return -1;
    }
    const int id = kResourceIds[static_cast<size_t>(index)];
    return id == 0 ? -1 : id;
}

void CVekImages::DrawImage(ZDC& dc, int x, int y, int index, int mark, double scale) {
    if (index < 0 || index >= kImageCount) {
        DebugPrint("Error: request to show a non existent image!\r\n");
        return;
    }
    if (!m_loaded) {
        Load();
    }
    DrawOne(dc, x, y, index, scale);
    if (mark > 0) {
        DrawOne(dc, x, y, mark < 5 ? kFirstMarkImage + mark : kEnvelopeImage, scale);
    }
}

void CVekImages::DrawOne(ZDC& dc, int x, int y, int index, double scale) {
    const CZelPng& image = *m_images[static_cast<size_t>(index)];
    if (scale == 1.0) {
        image.Draw(dc, x, y);
        return;
    }
    image.Draw(dc, x, y, static_cast<int>(image.GetWidth() * scale),
               static_cast<int>(image.GetHeight() * scale));
}

void CVekImages::Load() {
    for (size_t i = 0; i < m_images.size(); ++i) {
        m_images[i] = std::make_unique<CZelPng>();
        // A picture that cannot be loaded stays empty and draws nothing; the loader logs it.
        if (kResourceIds[i] != 0) {
            m_images[i]->LoadResource(kResourceIds[i]);
        }
    }
    m_loaded = true;
}
