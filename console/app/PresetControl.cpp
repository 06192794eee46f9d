/*
 * Shows the presets as tiles and turns mouse events into hover, cursor and start messages.
 * PresetTiles decides positions and hits by index, while m_items holds what is drawn at the same
 * index, so the two must have equal counts. LayoutTiles restores that after a change of presets or
 * width. Painting reads the hovered index and the active flag from PresetTiles.
 */
#include "console/app/PresetControl.h"

#include "console/app/ConsolePreset.h"
#include "platform/ui/ZQtDC.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

ZPoint PointOf(const QMouseEvent& event) {
    const QPoint position = event.position().toPoint();
    return {position.x(), position.y()};
}

}  // namespace

CPresetControl::CPresetControl(QWidget* parent) : QWidget(parent), ZWnd(this) {
    setWindowTitle(QStringLiteral("Preset Control"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Qt no longer clears the background, so DrawTiles has to fill the whole clip rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPresetControl::~CPresetControl() = default;

void CPresetControl::SetPresets(const std::vector<const CConsolePreset*>& presets) {
    m_items.clear();
    if (m_watermark.IsEmpty()) {
        m_watermark.LoadResource(kWatermark);
    }
    for (const CConsolePreset* preset : presets) {
        // The item keeps a reference to the preset, not a copy, so the presets must outlive the
        // items.
        m_items.push_back(std::make_unique<CPresetItem>(*preset));
    }
    LayoutTiles();
}

void CPresetControl::SetActive(bool active) {
    m_tiles.SetActive(active);
    // The hand depends on the active flag too, so the cursor has to change even if the pointer
    // stays still.
    UpdateCursor();
    update();
}

void CPresetControl::LayoutTiles() {
    m_tiles.Layout(GetItemCount(), width());
    for (int i = 0; i < GetItemCount(); ++i) {
        m_items[static_cast<size_t>(i)]->SetRect(m_tiles.GetTile(i));
    }
}

const CPresetItem* CPresetControl::HitTest(ZPoint point) const {
    const int index = m_tiles.HitTest(point);
    return index < 0 ? nullptr : m_items[static_cast<size_t>(index)].get();
}

void CPresetControl::DrawTiles(ZDC& dc, const ZRect& clip) const {
    dc.FillSolidRect(clip, kWhite);
    for (int i = 0; i < GetItemCount(); ++i) {
        const CPresetItem& item = *m_items[static_cast<size_t>(i)];
        if (item.GetRect().Intersects(clip)) {
            item.Draw(dc, i == m_tiles.GetHovered(), m_tiles.IsActive());
        }
    }
    if (!m_tiles.IsActive()) {
        m_watermark.Draw(dc, 0, 0, width(), height());
    }
}

void CPresetControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    const QRect clip = event->rect();
    DrawTiles(dc, {clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()});
}

void CPresetControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_tiles.OnMouseMove(PointOf(*event))) {
        update();
    }
    UpdateCursor();
}

void CPresetControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = m_tiles.OnButtonUp(PointOf(*event));
    if (index < 0) {
        return;
    }
    if (auto* parent = dynamic_cast<ZWnd*>(parentWidget())) {
        const CConsolePreset* preset = &m_items[static_cast<size_t>(index)]->GetPreset();
        // The message carries a bare pointer and is handled later, so the preset must still exist
        // by then.
        parent->PostMessage(kStartPresetMessage, reinterpret_cast<uintptr_t>(preset), 0);
    }
}

void CPresetControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new layout also forgets the hovered tile until the pointer moves again.
    LayoutTiles();
}

void CPresetControl::UpdateCursor() {
    setCursor(m_tiles.ShowsHand() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
