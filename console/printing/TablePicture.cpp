/*
 * Loads a bitmap file by name, keeps the bytes behind its file header and decodes them through Qt
 * into pixels for drawing. Load clears the old picture before any check, so a refusal leaves
 * nothing of it behind. Decoding is a separate step: when it fails, the kept bytes stay, the
 * bitmap is empty and Load still returns true.
 */
#include "console/printing/TablePicture.h"

#include "platform/ui/ZLog.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The colon test covers drive letters, and ".." is refused anywhere, even inside a name such as
// "a..b.bmp".
bool IsSafeName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

// Lowest byte first, whatever the machine's byte order; the caller makes sure that four bytes
// exist from the position on.
uint32_t ReadLittle32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The file rebuilt from the packed DIB: "BM", the size, two reserved words and the offset of
// the pixels behind the info header and the colour table.
ZBitmap Decode(const std::vector<uint8_t>& dib) {
    if (dib.size() < 4) {
        return {};
    }
    const uint32_t fileSize = static_cast<uint32_t>(dib.size() + CTablePicture::kFileHeaderSize);
    const uint32_t infoSize = ReadLittle32(dib, 0);
    uint32_t paletteBytes = 0;
    if (infoSize >= 40 && dib.size() >= 40) {
        const uint16_t bitCount = static_cast<uint16_t>(dib[14] | dib[15] << 8);
        const uint32_t compression = ReadLittle32(dib, 16);
        uint32_t colours = ReadLittle32(dib, 32);
        // A count of zero means a full colour table at up to 8 bits: 8 bits give 256 entries, or
        // 1024 bytes.
        if (colours == 0 && bitCount <= 8) {
            colours = 1u << bitCount;
        }
        paletteBytes = colours * 4;
        // With a 40-byte header the masks follow it; longer headers hold them inside, where the
        // info size already counts them.
        if (compression == 3 && infoSize == 40) {
            paletteBytes += 12;  // the three bit masks
        }
    }
    // An 8-bit picture with a 40-byte header and a full colour table gives 14 + 40 + 1024 = 1078.
    const uint32_t offset =
        static_cast<uint32_t>(CTablePicture::kFileHeaderSize) + infoSize + paletteBytes;
    std::vector<uint8_t> file{'B', 'M'};
    // The middle zero stands for both reserved words; with "BM" the three values make 2 + 12 = 14
    // bytes.
    for (uint32_t value : {fileSize, 0u, offset}) {
        for (int shift = 0; shift < 32; shift += 8) {
            file.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    file.resize(CTablePicture::kFileHeaderSize);
    file.insert(file.end(), dib.begin(), dib.end());
    QImage image;
    if (!image.loadFromData(file.data(), static_cast<int>(file.size()), "BMP") || image.isNull()) {
        return {};
    }
    // This format has one 32-bit word per pixel, which lets the loop copy whole rows. Each row is
    // fetched by its own pointer, so the image's row stride does not matter.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    ZBitmap bitmap(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + argb.width(), &bitmap.At(0, y));
    }
    return bitmap;
}

}  // namespace

bool CTablePicture::Load(const std::string& dataFolder, const std::string& name) {
    Clear();
    if (dataFolder.empty() || !IsSafeName(name)) {
        ZLog::Write("print table: picture name refused: " + name);
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(dataFolder) / kFolder / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ZLog::Write("print table: picture not found: " + path.string());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
        ZLog::Write("print table: not a bitmap file: " + path.string());
        return false;
    }
    m_dib.assign(bytes.begin() + kFileHeaderSize, bytes.end());
    m_bitmap = Decode(m_dib);
    return true;
}

void CTablePicture::Clear() {
    m_dib.clear();
    m_bitmap = {};
}
