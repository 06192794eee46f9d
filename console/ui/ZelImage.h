#pragma once

#include "platform/ui/ZBitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ImageFormatTable;
class QImage;
class QWidget;

// A picture in one of the image formats this installation reads or writes (ImageFormatTable),
// with the file dialogs for opening and saving pictures, which remember the last format saved.
// Pictures come from users' files and cameras: data that does not decode, or declares a side
// longer than kMaxSide, is refused and leaves the picture empty. User interface thread.
class CZelImage {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr int kJpegQuality = 100;

    explicit CZelImage(int type = 0);
    // An empty (black) picture of the size; bits per pixel below 24 still keep full colour.
    CZelImage(int width, int height, int bitsPerPixel, int type);
    // Decodes the data as the type (0: as whatever it is).
    CZelImage(const uint8_t* data, size_t size, int type);
    CZelImage(const CZelImage& other);
    CZelImage& operator=(const CZelImage& other);
    ~CZelImage();

    bool Decode(const uint8_t* data, size_t size, int type);
    bool Load(const std::string& path, int type);
    // Writes the picture whole in the format (false for a format this installation cannot
    // write, or a file that cannot be written).
    bool Save(const std::string& path, int type) const;

    bool IsValid() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetType() const { return m_type; }
    ZBitmap ToBitmap() const;
    void SetPixel(int x, int y, uint32_t argb);

    // The formats of this installation.
    static const ImageFormatTable& Formats();

    // The open or save dialog on the filter of the format (the first when it has none there);
    // on OK the path and the format of the chosen filter come back. A path without an extension
    // gets the chosen format's.
    static bool ShowFileDialog(std::string& path, bool open, int* format,
                               QWidget* owner = nullptr);
    // Asks for a file, starting on the format last saved ("General", "LastImageType", BMP when
    // none), saves the picture there and remembers the format. False when cancelled or not
    // written.
    bool SaveToFile(const std::string& initialName, QWidget* owner = nullptr);

private:
    std::unique_ptr<QImage> m_image;
    int m_type = 0;
};
