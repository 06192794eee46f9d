/*
 * Implements the base of the objects placed on a print page: position and size, storage, selection
 * marks, mouse hit testing and the Qt controls shown while an object is selected. Geometry is kept
 * in page units; the owner converts it to device units, and the scroll position is then subtracted
 * to reach the widget. HitTest gives the handle code that Resize expects, and the methods that
 * move or size the object end in UpdateBounds, on which Contains and Invalidate rely. Drawing a
 * selected object on screen also puts its controls in place. Many methods are neutral defaults
 * that do nothing or return an empty value.
 */
#include "console/printing/DrawObject.h"

#include "console/printing/IDesignerWindow.h"
#include "console/printing/ObjectButton.h"
#include "console/printing/ObjectCombo.h"
#include "console/printing/ObjectEdit.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/SelectionBitmaps.h"
#include "platform/ui/ZDC.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// The tool controls live as children of the designer's widget; a widget that goes first takes
// them with it, which the guarded pointers notice.
struct CDrawObject::Controls {
    // An entry whose widget has gone stays in its list as a null pointer, so every walk over the
    // lists has to test for null.
    std::vector<QPointer<CObjectButton>> buttons;
    std::vector<QPointer<CObjectCombo>> combos;
    std::vector<QPointer<CObjectEdit>> edits;

    // Ids are looked up within one kind of control, so a button and a combo may share one. With
    // duplicates the control added first is found.
    template <class Control>
    static Control* Find(const std::vector<QPointer<Control>>& list, int id) {
        for (const auto& control : list) {
            if (control && control->GetId() == id) {
                return control;
            }
        }
        return nullptr;
    }

    template <class Control>
    static void DeleteAll(std::vector<QPointer<Control>>& list) {
        for (auto& control : list) {
            // The guard turns null when its widget dies, so an entry the parent widget has already
            // destroyed is deleted as null, which does nothing.
            delete control.data();
        }
        list.clear();
    }

    // The action must not add controls, since a growing vector would invalidate the iterators of
    // this walk.
    void ForEach(const std::function<void(QWidget&)>& action) const {
        auto each = [&](const auto& list) {
            for (const auto& control : list) {
                if (control) {
                    action(*control);
                }
            }
        };
        each(buttons);
        each(combos);
        each(edits);
    }
};

namespace {

// The handles' centres in the order of their codes.
std::array<ZPoint, 8> HandleCentres(const ZRect& r) {
    // Integer division drops the half: a side from 10 to 15 has its middle at 12.
    const int midX = r.left + r.Width() / 2;
    const int midY = r.top + r.Height() / 2;
    return {{{r.right, r.bottom},
             {midX, r.bottom},
             {r.left, r.bottom},
             {r.left, midY},
             {r.left, r.top},
             {midX, r.top},
             {r.right, r.top},
             {r.right, midY}}};
}

// The square is 8 units wide and reaches 4 beyond the object's edge. A centre at 200 gives 196 to
// 204.
ZRect HandleSquare(ZPoint centre) {
    return {centre.x - 4, centre.y - 4, centre.x + 4, centre.y + 4};
}

// The right and bottom edges are outside, so rectangles that touch share no point and an empty one
// contains none.
bool Inside(const ZRect& rect, ZPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

ZRect Inflate(const ZRect& rect, int by) {
    return {rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

// Subtracts the point, which turns a device rectangle into widget coordinates when given the
// scroll position.
ZRect Offset(const ZRect& rect, ZPoint by) {
    return {rect.left - by.x, rect.top - by.y, rect.right - by.x, rect.bottom - by.y};
}

// Moves the low edge of a side (left or top) to the position, keeping the high edge unless that
// would leave less than the minimum.
void MoveLowEdge(int32_t& start, int32_t& size, int position) {
    if (position < start + size - CDrawObject::kMinSide) {
        // The size is worked out from the old start, so it must change first. With start 100 and
        // size 50, position 80 gives size 70 and start 80, and the high edge stays at 150.
        size = size + start - position;
        start = position;
    } else {
        // Too close to the high edge, or past it: the side stops at the minimum length, still
        // ending at the same high edge.
        start = start + size - CDrawObject::kMinSide;
        size = CDrawObject::kMinSide;
    }
}

}  // namespace

CDrawObject::CDrawObject(CRMComm* comm, IDesignerWindow* owner, int32_t kind, int32_t templatePart)
    : m_comm(comm),
      m_owner(owner),
      m_kind(kind),
      m_templatePart(templatePart),
      m_controls(std::make_unique<Controls>()) {}

// The lists do not own the widgets. Without these deletions the controls would live on under the
// designer's widget after the object whose pointer they were given is gone.
CDrawObject::~CDrawObject() {
    Controls::DeleteAll(m_controls->buttons);
    Controls::DeleteAll(m_controls->combos);
    Controls::DeleteAll(m_controls->edits);
}

void CDrawObject::OnViewRowsChanged(int32_t, CVxView*) {}

int32_t CDrawObject::OnHover(int, int) {
    return 0;
}

// Writing starts with the kind, but reading starts with the position: the block must already be
// past the kind when a record is read. The result is false once the block has failed.
bool CDrawObject::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
    const bool hasLink = version >= kFirstLinkVersion && version <= kLastLinkVersion;
    if (writing) {
        // A record is written as its version reads it: the link only where it is stored.
        block.PutInt32(m_kind).PutInt32(m_x).PutInt32(m_y).PutInt32(m_width).PutInt32(m_height);
        block.PutInt32(m_flag);
        if (hasLink) {
            block.PutInt32(m_link);
        }
        return !block.Failed();
    }
    block.GetInt32(m_x).GetInt32(m_y).GetInt32(m_width).GetInt32(m_height).GetInt32(m_flag);
    // Negative sides are repaired before the range check below, so they do not make the record
    // fail.
    if (m_width < 0) {
        m_width = kRepairedSide;
    }
    if (m_height < 0) {
        m_height = kRepairedSide;
    }
    // For versions without a link, m_link keeps the value it had.
    if (hasLink) {
        block.GetInt32(m_link);
    }
    // The limit holds for places and sides alike. A value outside it fails the whole block, while
    // the fields keep what was read.
    for (const int32_t value : {m_x, m_y, m_width, m_height}) {
        if (value < -kMaxCoordinate || value > kMaxCoordinate) {
            block.Fail();
        }
    }
    return !block.Failed();
}

void CDrawObject::Draw(ZDC* dc, bool, int32_t) {
    if (dc == nullptr) {
        return;
    }
    const ZPen previous = dc->SelectPen({PS_SOLID, 0, RGB(0, 0, 0)});
    if (!dc->IsPrinting()) {
        const bool showSelection = m_selected && m_selectionBitmaps != nullptr;
        // An object that is small in either direction is framed even when not selected, so that it
        // can still be seen on screen. Printed output gets neither frame nor selection marks.
        if (showSelection || m_width < kFramedBelow || m_height < kFramedBelow) {
            dc->FrameRect(Inflate(GetRect(), 1), RGB(0, 0, 0));
        }
        if (showSelection) {
            // Done on each such drawing, so the controls follow the object after it is moved,
            // resized or scrolled.
            PositionControls(*dc);
            DrawSelection(*dc);
        }
    }
    dc->SelectPen(previous);
}

// Needs m_selectionBitmaps to be set, which Draw checks before calling. Empty strips leave out the
// border only; the handles are still drawn.
void CDrawObject::DrawSelection(ZDC& dc) const {
    const ZRect r = GetRect();
    const CSelectionBitmaps& strips = *m_selectionBitmaps;
    if (!strips.IsEmpty()) {
        const ZRect horizontal{0, 0, strips.horizontal.width, strips.horizontal.height};
        const ZRect vertical{0, 0, strips.vertical.width, strips.vertical.height};
        // The strips lie in a band from 5 units to 1 unit outside the rectangle, clear of the
        // one-unit frame from Draw.
        dc.DrawBitmap(strips.horizontal, {r.left - 5, r.top - 5, r.right + 5, r.top - 1},
                      horizontal);
        dc.DrawBitmap(strips.horizontal, {r.left - 5, r.bottom + 1, r.right + 4, r.bottom + 5},
                      horizontal);
        dc.DrawBitmap(strips.vertical, {r.right + 1, r.top - 4, r.right + 5, r.bottom + 4},
                      vertical);
        dc.DrawBitmap(strips.vertical, {r.left - 5, r.top - 4, r.left - 1, r.bottom + 4}, vertical);
    }
    const auto centres = HandleCentres(r);
    // Corners first, then the middles of the sides.
    constexpr std::array<int, 8> kDrawOrder = {kTopLeft,    kTopRight,   kBottomRight,
                                               kBottomLeft, kTopMiddle,  kBottomMiddle,
                                               kLeftMiddle, kRightMiddle};
    const ZBrush brush = dc.SelectBrush({RGB(255, 255, 255), false});
    for (const int handle : kDrawOrder) {
        dc.Rectangle(HandleSquare(centres[handle]));
    }
    dc.SelectBrush(brush);
}

void CDrawObject::DrawOutline(ZDC& dc) {
    const ZRect r = GetRect();
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
}

// A corner handle sets two of the flags and a side handle one. The edges opposite the dragged ones
// stay in place; a code that is no handle moves nothing, though the minimum size is still applied.
void CDrawObject::Resize(ZPoint point, ZDC*, int handle) {
    const bool right = handle == kBottomRight || handle == kTopRight || handle == kRightMiddle;
    const bool bottom = handle == kBottomRight || handle == kBottomMiddle || handle == kBottomLeft;
    const bool left = handle == kBottomLeft || handle == kLeftMiddle || handle == kTopLeft;
    const bool top = handle == kTopLeft || handle == kTopMiddle || handle == kTopRight;
    if (right) {
        // Dragging past the fixed left edge gives a negative width, for example 90 - 100 = -10,
        // which the minimum below corrects.
        m_width = point.x - m_x;
    }
    if (bottom) {
        m_height = point.y - m_y;
    }
    if (left) {
        MoveLowEdge(m_x, m_width, point.x);
    }
    if (top) {
        MoveLowEdge(m_y, m_height, point.y);
    }
    // Also raises a side that was not dragged if it was below the minimum before.
    m_width = std::max(m_width, kMinSide);
    m_height = std::max(m_height, kMinSide);
    UpdateBounds();
}

void CDrawObject::OnButton(int) {}

void CDrawObject::OnComboDropDown(int) {}

void CDrawObject::OnComboSelect(int, int) {}

void CDrawObject::OnEditClick(int) {}

void CDrawObject::CreateControls() {}

void CDrawObject::HideControls() {
    m_controls->ForEach([](QWidget& control) { control.hide(); });
}

// Edits are left out: Select hides them with the other controls but does not bring them back.
void CDrawObject::ShowControls() {
    for (const auto& button : m_controls->buttons) {
        if (button) {
            button->show();
        }
    }
    for (const auto& combo : m_controls->combos) {
        if (combo) {
            combo->show();
        }
    }
}

void CDrawObject::Delete() {}

void CDrawObject::OnCurrentRunChanged() {}

// Null means that no copy was made, so callers have to test the result.
std::unique_ptr<CDrawObject> CDrawObject::Clone() const {
    return nullptr;
}

void CDrawObject::SetFileName(const std::string&) {}

void CDrawObject::ApplyFont(const std::string&, uint8_t) {}

void CDrawObject::RefreshTitles() {}

void CDrawObject::ReplaceText(const std::string&) {}

int32_t CDrawObject::GetPageCount() {
    return 0;
}

bool CDrawObject::IsTransient() const {
    return false;
}

bool CDrawObject::IsBandEditable() const {
    return false;
}

void CDrawObject::SetTemplatePart(int32_t part) {
    m_templatePart = part;
}

void CDrawObject::OpenView(const std::string&, const CParameters&) {}

void CDrawObject::CloseView() {}

// This default point is the one PositionControls takes as "no place", so a button without a
// position of its own is parked off the page.
ZPoint CDrawObject::GetButtonPos(int) {
    return {};
}

ZRect CDrawObject::GetComboRect(int) {
    return {};
}

ZRect CDrawObject::GetEditRect(int) {
    return {};
}

void CDrawObject::SetEditAppearance(const EditAppearance& appearance, int id) {
    if (CObjectEdit* edit = Controls::Find(m_controls->edits, id)) {
        edit->SetAppearance(appearance.background, appearance.text, appearance.font,
                            appearance.value);
    }
}

void CDrawObject::AddComboString(const std::string& text, int id) {
    if (CObjectCombo* combo = Controls::Find(m_controls->combos, id)) {
        combo->addItem(QString::fromStdString(text));
    }
}

void CDrawObject::SelectComboString(const std::string& text, int id) {
    if (CObjectCombo* combo = Controls::Find(m_controls->combos, id)) {
        const int index = combo->findText(QString::fromStdString(text), Qt::MatchExactly);
        // findText gives -1 when no entry has exactly this text; the current selection then stays.
        if (index >= 0) {
            combo->Select(index);
        }
    }
}

// Without an owner widget nothing is added and the caller is not told. A repeated id is not
// refused here, unlike in AddCombo.
void CDrawObject::AddButton(int bitmapUp, int bitmapDown, int id, const std::string& hint) {
    QWidget* parent = m_owner != nullptr ? m_owner->GetWidget() : nullptr;
    if (parent == nullptr) {
        return;
    }
    auto* button = new CObjectButton(parent, this, id, bitmapUp, bitmapDown, hint);
    button->show();
    m_controls->buttons.emplace_back(button);
}

void CDrawObject::AddCombo(int /*bitmapA*/, int /*bitmapB*/, int id, const std::string& hint) {
    QWidget* parent = m_owner != nullptr ? m_owner->GetWidget() : nullptr;
    if (parent == nullptr || Controls::Find(m_controls->combos, id) != nullptr) {
        return;
    }
    auto* combo = new CObjectCombo(parent, this, id, hint);
    combo->show();
    m_controls->combos.emplace_back(combo);
}

void CDrawObject::AddEdit(int id) {
    QWidget* parent = m_owner != nullptr ? m_owner->GetWidget() : nullptr;
    if (parent == nullptr) {
        return;
    }
    m_controls->edits.emplace_back(new CObjectEdit(parent, this, id));
}

void CDrawObject::ResetCombo(int id) {
    if (CObjectCombo* combo = Controls::Find(m_controls->combos, id)) {
        combo->clear();
    }
}

void CDrawObject::SetComboAppearance(COLORREF background, COLORREF text, const ZFontSpec& font,
                                     int id) {
    if (CObjectCombo* combo = Controls::Find(m_controls->combos, id)) {
        // Works on a copy, because the caller's height and unit are replaced: combo text has a
        // fixed height of 15, not in points, whatever font is passed.
        ZFontSpec sized = font;
        sized.height = 15;
        sized.inPoints = false;
        combo->SetAppearance(background, text, sized);
    }
}

void CDrawObject::ToggleButton(int id) {
    if (CObjectButton* button = Controls::Find(m_controls->buttons, id)) {
        button->Toggle();
    }
}

// Converts each page position to device units and subtracts the scroll. A device point (300, 200)
// scrolled by (0, 150) lands at (300, 50) in the widget. Buttons keep a fixed size, while edits
// take the size of their converted rectangle.
void CDrawObject::PositionControls(ZDC&) {
    if (m_owner == nullptr) {
        return;
    }
    const ZPoint scroll = m_owner->GetScrollPosition();
    for (auto it = m_controls->buttons.rbegin(); it != m_controls->buttons.rend(); ++it) {
        CObjectButton* button = *it;
        if (button == nullptr) {
            continue;
        }
        const ZPoint position = GetButtonPos(button->GetId());
        button->SetPagePosition(position);
        // The page origin serves as the mark for "no place", so a button cannot be shown exactly
        // there.
        if (position == ZPoint{}) {
            // Parked off the page.
            button->setGeometry(10000, 10000, kControlSize, kControlSize);
            continue;
        }
        const ZPoint device = m_owner->LogicalToDevice(position);
        button->setGeometry(device.x - scroll.x, device.y - scroll.y, kControlSize, kControlSize);
    }
    for (auto it = m_controls->combos.rbegin(); it != m_controls->combos.rend(); ++it) {
        CObjectCombo* combo = *it;
        if (combo == nullptr) {
            continue;
        }
        combo->SetPageRect(GetComboRect(combo->GetId()));
        // A dropped combo is not moved; a later pass puts it in place once it has closed.
        if (!combo->IsDropped()) {
            const ZPoint device = m_owner->LogicalToDevice(combo->GetAnchor());
            combo->move(device.x - scroll.x, device.y - scroll.y);
        }
    }
    for (auto it = m_controls->edits.rbegin(); it != m_controls->edits.rend(); ++it) {
        CObjectEdit* edit = *it;
        if (edit == nullptr) {
            continue;
        }
        const ZRect rect = GetEditRect(edit->GetId());
        edit->SetPageRect(rect);
        const ZRect device = Offset(m_owner->LogicalToDevice(rect), scroll);
        edit->setGeometry(device.left, device.top, device.Width(), device.Height());
        // Setting an unchanged geometry causes no repaint in Qt, so one is requested explicitly.
        edit->update();
    }
}

// Counts entries, including those whose widget has already been destroyed.
size_t CDrawObject::GetButtonCount() const {
    return m_controls->buttons.size();
}

size_t CDrawObject::GetComboCount() const {
    return m_controls->combos.size();
}

size_t CDrawObject::GetEditCount() const {
    return m_controls->edits.size();
}

// Qt reports a control as visible only if its parents are too, so this is false while the designer
// itself is hidden.
bool CDrawObject::IsControlVisible(int id) const {
    const QWidget* controls[] = {Controls::Find(m_controls->buttons, id),
                                 Controls::Find(m_controls->combos, id),
                                 Controls::Find(m_controls->edits, id)};
    return std::any_of(std::begin(controls), std::end(controls),
                       [](const QWidget* control) { return control && control->isVisible(); });
}

// Must run after every change of position or size, or Contains and GetInvalidRect work with the
// old place.
void CDrawObject::UpdateBounds() {
    m_bounds = Inflate(GetRect(), kBoundsMargin);
}

// A selected object needs twice the margin, as its marks lie outside the rectangle. The area
// therefore shrinks on deselection: taken beforehand, it still covers the marks.
ZRect CDrawObject::GetInvalidRect() const {
    return m_selected ? Inflate(m_bounds, kBoundsMargin) : m_bounds;
}

void CDrawObject::Invalidate() {
    if (m_owner == nullptr) {
        return;
    }
    m_owner->InvalidateRect(
        Offset(m_owner->LogicalToDevice(GetInvalidRect()), m_owner->GetScrollPosition()));
}

// Handles come before the interior, and the lowest code wins where squares overlap on a small
// object. For a rectangle from (100, 100) to (200, 150), the point (203, 152) hits the bottom
// right handle although it is outside the rectangle. The selection state is not consulted.
int CDrawObject::HitTest(ZPoint point) const {
    const auto centres = HandleCentres(GetRect());
    for (int handle = 0; handle < static_cast<int>(centres.size()); ++handle) {
        if (Inside(HandleSquare(centres[handle]), point)) {
            return handle;
        }
    }
    return Inside(GetRect(), point) ? kMove : kOutside;
}

// Tests the bounds with their margin, so a point just outside the rectangle counts, even where
// HitTest gives kOutside.
bool CDrawObject::Contains(ZPoint point) const {
    return Inside(m_bounds, point);
}

void CDrawObject::MoveTo(ZPoint point) {
    m_x = point.x;
    m_y = point.y;
    UpdateBounds();
}

// The arguments are relative changes, not factors: 0 keeps the place, and 201 with 0.25 becomes
// 201 + 50 = 251. Only the position changes, not the size.
void CDrawObject::Scale(float fx, float fy) {
    // A damaged template may store a tiny page: the place stays within the limit.
    const auto grown = [](int32_t value, float factor) {
        const double change = std::trunc(static_cast<double>(static_cast<float>(value) * factor));
        // Clamped while still a double, so a huge product cannot overflow the conversion to
        // int32_t.
        return static_cast<int32_t>(std::clamp(static_cast<double>(value) + change,
                                               double{-kMaxCoordinate}, double{kMaxCoordinate}));
    };
    m_x = grown(m_x, fx);
    m_y = grown(m_y, fy);
    UpdateBounds();
}

// Requests no repaint itself; the caller has to invalidate the object.
void CDrawObject::Select(bool on) {
    m_selected = on;
    if (on) {
        ShowControls();
    } else {
        HideControls();
    }
    UpdateBounds();
}

// Takes the sides as given; the minimum that Resize keeps is not applied.
void CDrawObject::SetSize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    UpdateBounds();
}
