#pragma once

#include "console/ui/ZelListBoxItem.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZFontSpec.h"

#include <array>
#include <cstdint>

class CBaseMerge;
class CRun;
class CVxView;
class CVxViewRow;

// The one line of the information board: event and run, the clock, what remains, the flag, the
// best lap and the latest announcement, in amber on black. Compact, it shows the clock, the title
// and a flag bar; full, every detail. It draws what its run and view hold at each repaint.
class CRMResultInfoItem : public CZelListBoxItem {
public:
    static constexpr int kCompactHeight = 80;
    static constexpr int kFullHeight = 100;
    static constexpr COLORREF kAmber = RGB(255, 231, 15);

    // The pictures of flag 0, flag 1, flags 2 and 3, flag 4 and the finish, in that order.
    CRMResultInfoItem(const std::array<CZelPng, 5>& flagImages, bool compact);

    // The run and its view, once the view knows its columns; the merge is forgotten.
    void SetView(CRun* run, CVxView* view);
    void ClearView() { SetView(nullptr, nullptr); }
    // A merge in place of a run; the run and view are forgotten.
    void SetMerge(CBaseMerge* merge);
    CRun* GetRun() const { return m_run; }
    CVxView* GetView() const { return m_view; }
    CBaseMerge* GetMerge() const { return m_merge; }
    bool IsCompact() const { return m_compact; }

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return 1; }
    int64_t GetSortKey() override { return 1; }
    int GetHeight() override { return m_compact ? kCompactHeight : kFullHeight; }

private:
    void DrawClock(ZDC& dc, int top, int right);
    void DrawFull(ZDC& dc, int left, int top, int right, bool running, const CVxView& view,
                  const CVxViewRow& row);

    std::array<CZelPng, 5> m_images;
    bool m_compact;
    ZFontSpec m_font;
    CRun* m_run = nullptr;
    CVxView* m_view = nullptr;
    CBaseMerge* m_merge = nullptr;
};
