#pragma once

#include "console/app/PresetItem.h"
#include "console/app/PresetTiles.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZWnd.h"

#include <QWidget>

#include <memory>
#include <vector>

class CConsolePreset;

// The launchpad's grid of console functions, one tile each. While the console is connected the
// tile under the pointer lights up and a release over it posts kStartPresetMessage (the preset
// in wParam) to the parent; while not, the tiles are grey under the watermark and take no click.
// PresetTiles holds the rules. User interface thread.
class CPresetControl : public QWidget, public ZWnd {
public:
    static constexpr int kControlId = 15000;
    static constexpr uint32_t kStartPresetMessage = 1124;  // WM_USER + 100
    static constexpr int kWatermark = 251;

    explicit CPresetControl(QWidget* parent);
    ~CPresetControl() override;

    void SetPresets(const std::vector<const CConsolePreset*>& presets);
    void SetActive(bool active);
    bool IsActive() const { return m_tiles.IsActive(); }
    void LayoutTiles();
    // The tile under the point, or null.
    const CPresetItem* HitTest(ZPoint point) const;
    const PresetTiles& Tiles() const { return m_tiles; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // Paints the tiles that meet the clip rectangle, and the watermark while not active.
    void DrawTiles(ZDC& dc, const ZRect& clip) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateCursor();

    std::vector<std::unique_ptr<CPresetItem>> m_items;
    PresetTiles m_tiles;
    CZelPng m_watermark;
};
