// Pictures from users' files and cameras, in any format this installation reads. Any input
// either decodes into a picture of at most the largest side whose pixels can be read, or is
// refused with the picture left empty.
#include "console/ui/ImageFormatTable.h"
#include "console/ui/ZelImage.h"
#include "console/ui/ZelxDib.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <string>
#include <vector>

namespace {

// The format the input is read as: its first byte picks a row of the table (or none).
int ChosenFormat(uint8_t choice) {
    const auto& formats = CZelImage::Formats().Formats();
    const size_t index = choice % (formats.size() + 1);
    return index < formats.size() ? formats[index].id : 0;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    CZelImage image(5, 3, 24, 0);
    image.SetPixel(2, 1, 0xFF804020);
    TempDir folder;
    const auto& formats = CZelImage::Formats().Formats();
    for (size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i].save) {
            continue;
        }
        const std::string path = (folder.Path() / ("seed" + std::to_string(i))).string();
        if (image.Save(path, formats[i].id)) {
            seeds.push_back(std::string(1, static_cast<char>(i)) + ReadFile(path));
        }
    }
    CZelxDib dib;
    dib.Create(3, 2, 4);
    dib.SetGrayPalette();
    dib.SetPixelIndex(1, 1, 9);
    const std::string bmp = (folder.Path() / "dib.bmp").string();
    if (dib.SaveBitmap(bmp)) {
        seeds.push_back(std::string(1, '\0') + ReadFile(bmp));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CZelImage image(data + 1, size - 1, ChosenFormat(data[0]));
    if (!image.IsValid()) {
        FUZZ_CHECK(image.ToBitmap().IsEmpty());
        return 0;
    }
    FUZZ_CHECK(image.GetWidth() > 0 && image.GetWidth() <= CZelImage::kMaxSide);
    FUZZ_CHECK(image.GetHeight() > 0 && image.GetHeight() <= CZelImage::kMaxSide);
    const ZBitmap bitmap = image.ToBitmap();
    FUZZ_CHECK(bitmap.width == image.GetWidth() && bitmap.height == image.GetHeight());
    return 0;
}
