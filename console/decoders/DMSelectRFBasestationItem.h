#pragma once

#include "console/ui/ZelListBoxItem.h"

class CVekImages;

// The line the RF base-station list shows while it has no base station: an antenna and the
// invitation to double-click for one. It sorts after every base station.
class CDMSelectRFBasestationItem : public CZelListBoxItem {
public:
    // Not owned.
    explicit CDMSelectRFBasestationItem(CVekImages& images) : m_images(images) {}

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override;
    int64_t GetSortKey() override;
    int GetHeight() override;

private:
    CVekImages& m_images;
};
