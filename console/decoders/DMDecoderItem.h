#pragma once

#include "console/decoders/DecoderListBoxModel.h"
#include "console/ui/ZelListBoxItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <functional>

class CDMDecoder;
class CVekImages;

// One decoder line of the decoder list box, 60 pixels high: the device's picture, its name and
// timeline on the left, its address, subnet mask and serial number on the right. It holds the
// decoder's id and looks the record up at every paint and every sort, so a decoder list that
// replaces the records leaves it on no freed record; a decoder no longer held draws an empty
// line and sorts last.
class CDMDecoderItem : public CZelListBoxItem {
public:
    static constexpr int kHeight = 60;
    static constexpr int kControllerIndent = 20;
    static constexpr int kPictureMark = 2;  // a connected device of the not-configured list
    static constexpr COLORREF kSeparator = 0xC0C0C0;
    static constexpr COLORREF kRightColumnGrey = 0x808080;

    // Finds a decoder record by id; null when the client holds none.
    using Lookup = std::function<const CDMDecoder*(uint32_t)>;

    // The rules are the box's; not owned, and they outlive the item. The pictures too.
    CDMDecoderItem(Lookup lookup, uint32_t decoderId, const DecoderListBoxModel& rules,
                   CVekImages& images);

    uint32_t GetDecoderId() const { return m_decoderId; }
    // The picture and the mark drawn over it; -1 and 0 while the decoder is not held.
    int GetImage() const;
    int GetMark() const;

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return static_cast<int>(m_decoderId); }
    int64_t GetSortKey() override;
    int GetHeight() override { return kHeight; }

private:
    Lookup m_lookup;
    uint32_t m_decoderId;
    const DecoderListBoxModel& m_rules;
    CVekImages& m_images;
};
