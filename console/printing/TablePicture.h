#pragma once

#include "platform/ui/ZBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

// A table's background picture: a Windows bitmap file of the data folder's "Pictures" folder,
// held without its 14-byte file header (a packed DIB), and drawn from a picture rebuilt with
// that header.
class CTablePicture {
public:
    static constexpr size_t kFileHeaderSize = 14;
    static constexpr const char* kFolder = "Pictures";

    // Reads <dataFolder>/Pictures/<name>. No data folder, a name that is empty, absolute, holds a
    // path separator or "..", a file that is missing, shorter than its file header or does not
    // start with "BM" leaves the picture empty; each refusal is logged. True when a picture was
    // taken.
    bool Load(const std::string& dataFolder, const std::string& name);
    void Clear();

    bool IsEmpty() const { return m_dib.empty(); }
    const std::vector<uint8_t>& GetDib() const { return m_dib; }
    // The picture to draw; empty when the bytes are no picture Qt's reader takes.
    const ZBitmap& GetBitmap() const { return m_bitmap; }

private:
    std::vector<uint8_t> m_dib;
    ZBitmap m_bitmap;
};
