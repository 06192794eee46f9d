#pragma once

#include <array>
#include <memory>

class CZelPng;
class ZDC;

// The console's device pictures: decoders of each type in an active and an inactive look, base
// stations, antennas, the scoreboard display, and the small status marks drawn over them. The
// decoder views draw a decoder by its type code and state. The pictures load on the first draw.
// User interface thread.
class CVekImages {
public:
    static constexpr int kImageCount = 42;
    // The marks drawn over a picture: 1 red cross, 2 green tick, 3 blue question mark, 4 yellow
    // exclamation mark, 5 and more the envelope.
    static constexpr int kFirstMarkImage = 6;
    static constexpr int kEnvelopeImage = 27;

    CVekImages();
    ~CVekImages();
    CVekImages(const CVekImages&) = delete;
    CVekImages& operator=(const CVekImages&) = delete;

    // The process's pictures, made on first use and gone at exit.
    static CVekImages& Instance();

    static int GetImageCount() { return kImageCount; }
    // The picture of a decoder type code (its low 8 bits) in its active or inactive look.
    static int GetImageIndex(int typeCode, bool active);
    // The picture resource of that picture; -1 when there is none.
    static int GetImageResourceId(int typeCode, bool active);
    // The picture resource of an index; -1 outside the table or for an entry without a picture.
    static int GetResourceId(int index);

    // Draws the picture with its top-left corner at (x, y) and, for a mark other than 0, the
    // mark's picture at the same point; scale 1.0 keeps the natural sizes. An index outside the
    // table writes an error line and draws nothing, without loading the pictures.
    void DrawImage(ZDC& dc, int x, int y, int index, int mark, double scale);

    bool IsLoaded() const { return m_loaded; }

private:
    void Load();
    void DrawOne(ZDC& dc, int x, int y, int index, double scale);

    std::array<std::unique_ptr<CZelPng>, kImageCount> m_images;
    bool m_loaded = false;
};
