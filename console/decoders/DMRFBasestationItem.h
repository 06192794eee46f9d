#pragma once

#include "console/ui/ZelListBoxItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>

class BasestationItemsModel;
class CDMComm;
class CVekImages;

// One base station of the RF base-station list, 70 pixels high: its picture with the state mark,
// "Quarnet" and its name, where it is reached and its serial number, and for a connected one its
// GPS picture and the readings of its latest status. It holds the decoder id and looks the record
// up at every paint; a decoder no longer held draws an empty line.
class CDMRFBasestationItem : public CZelListBoxItem {
public:
    static constexpr COLORREF kGrey = RGB(128, 128, 128);
    static constexpr COLORREF kSeparator = RGB(192, 192, 192);
    static constexpr COLORREF kWhite = RGB(255, 255, 255);

    // None is owned; all outlive the item.
    CDMRFBasestationItem(CDMComm& comm, const BasestationItemsModel& rules, CVekImages& images,
                         uint32_t decoderId);

    uint32_t GetDecoderId() const { return m_decoderId; }

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return static_cast<int>(m_decoderId); }
    int64_t GetSortKey() override;
    int GetHeight() override;

private:
    CDMComm& m_comm;
    const BasestationItemsModel& m_rules;
    CVekImages& m_images;
    uint32_t m_decoderId;
};
