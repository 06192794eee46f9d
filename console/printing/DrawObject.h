#pragma once

#include "core/comm/VxViewObserver.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CParameters;
class CPrintDatablock;
class CRMComm;
class IDesignerWindow;
class ZDC;
struct CSelectionBitmaps;

// An element of a print template placed on a page: free text, line, picture, result table,
// starting grid or lap chart. The base holds what every kind shares: the kind, the place and size
// in page units (82 to the inch), the template part, the selection with its frame and eight
// handles, the small tool controls a selected object shows on the designer's page, the rules of
// moving and resizing, and the head of the object's record in a template. It watches a table view
// for the kinds that show server data (the CVxViewObserver operations; the base ignores them).
// User interface thread.
class CDrawObject : public CVxViewObserver {
public:
    // Object kinds, the first value of every object record.
    static constexpr int32_t kText = 0;
    static constexpr int32_t kTable = 1;
    static constexpr int32_t kPicture = 2;
    static constexpr int32_t kLine = 3;
    static constexpr int32_t kLapchart = 6;
    static constexpr int32_t kStartingGrid = 9;
    // Template parts.
    static constexpr int32_t kHeaderPart = 0;
    static constexpr int32_t kFooterPart = 1;
    static constexpr int32_t kBodyPart = 2;
    // Handle codes of HitTest and Resize, in the order they are tested; kMove is inside the
    // object, kOutside not on it.
    static constexpr int kBottomRight = 0;
    static constexpr int kBottomMiddle = 1;
    static constexpr int kBottomLeft = 2;
    static constexpr int kLeftMiddle = 3;
    static constexpr int kTopLeft = 4;
    static constexpr int kTopMiddle = 5;
    static constexpr int kTopRight = 6;
    static constexpr int kRightMiddle = 7;
    static constexpr int kMove = 8;
    static constexpr int kOutside = -1;
    static constexpr int kNewSize = 35;
    // No side is resized below this.
    static constexpr int kMinSide = 14;
    // An object narrower or lower than this gets a thin frame on screen even when not selected.
    static constexpr int kFramedBelow = 15;
    static constexpr int kBoundsMargin = 4;
    // What a negative stored width or height reads as.
    static constexpr int kRepairedSide = 10;
    // No place or side lies further from 0 (about 200 m in page units): an object's rectangle and
    // its margins are always representable. A record beyond it is damaged.
    static constexpr int32_t kMaxCoordinate = 1 << 24;
    // Template versions that store the link.
    static constexpr int32_t kFirstLinkVersion = 3;
    static constexpr int32_t kLastLinkVersion = 999;
    static constexpr int kControlSize = 16;
    static constexpr int kComboDropWidth = 200;

    // How an edit box of the object looks and what it holds.
    struct EditAppearance {
        COLORREF background = RGB(255, 255, 255);
        COLORREF text = RGB(0, 0, 0);
        ZFontSpec font;
        std::string value;
    };

    // At (0, 0), 35 × 35, flag 1, link 0, not selected, no view, no selection bitmaps.
    CDrawObject(CRMComm* comm, IDesignerWindow* owner, int32_t kind, int32_t templatePart);
    // Deletes the tool controls; the view observer then detaches from every view it watches.
    ~CDrawObject() override;

    // The view slots: nothing in the base.
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;

    // Nonzero when the object must be repainted for the mouse at the point.
    virtual int32_t OnHover(int x, int y);
    // The record: the head (kind, x, y, width, height, flag, link) and the kind's own values.
    // On reading the kind has already been read by whoever constructed the object. False when
    // the datablock failed.
    virtual bool Serialize(CPrintDatablock& block, int32_t version, bool writing);
    // Draws the object; the base draws the selection frame and handles on a screen. dragging is
    // set while the designer's mouse button is down, page is the printed page from 1.
    virtual void Draw(ZDC* dc, bool dragging, int32_t page);
    virtual void DrawOutline(ZDC& dc);
    // Moves the edge or corner named by the handle to the point.
    virtual void Resize(ZPoint point, ZDC* dc, int handle);
    virtual void OnButton(int id);
    virtual void OnComboDropDown(int id);
    virtual void OnComboSelect(int id, int index);
    virtual void OnEditClick(int id);
    virtual void CreateControls();
    virtual void HideControls();
    virtual void ShowControls();
    // The kinds ask the designer window to delete them.
    virtual void Delete();
    virtual void OnCurrentRunChanged();
    // A copy with its controls, or null when the kind cannot be copied.
    virtual std::unique_ptr<CDrawObject> Clone() const;
    virtual void SetFileName(const std::string& name);
    // Takes a font's face name and character set.
    virtual void ApplyFont(const std::string& faceName, uint8_t charSet);
    virtual void RefreshTitles();
    virtual void ReplaceText(const std::string& text);
    virtual int32_t GetPageCount();
    // True for an object that is not saved with the template (a table's child table).
    virtual bool IsTransient() const;
    // True for kinds that may be selected while they belong to an included header or footer.
    virtual bool IsBandEditable() const;
    virtual void SetTemplatePart(int32_t part);
    virtual void OpenView(const std::string& name, const CParameters& parameters);
    virtual void CloseView();
    // Where the button with the id goes, in page units; (0, 0) parks it off the page.
    virtual ZPoint GetButtonPos(int id);
    virtual ZRect GetComboRect(int id);
    virtual ZRect GetEditRect(int id);
    virtual void SetEditAppearance(const EditAppearance& appearance, int id);
    virtual void AddComboString(const std::string& text, int id);
    // Selects the entry equal to the text; no change when there is none.
    virtual void SelectComboString(const std::string& text, int id);

    // The tool controls, as children of the designer's widget (nothing without one).
    void AddButton(int bitmapUp, int bitmapDown, int id, const std::string& hint);
    // Nothing when a combo with the id exists.
    void AddCombo(int bitmapA, int bitmapB, int id, const std::string& hint);
    void AddEdit(int id);
    void ResetCombo(int id);
    // The combo's colours, and its font at character width 8 and height 15.
    void SetComboAppearance(COLORREF background, COLORREF text, const ZFontSpec& font, int id);
    void ToggleButton(int id);
    // Places the controls over the object in the designer window.
    void PositionControls(ZDC& dc);
    size_t GetButtonCount() const;
    size_t GetComboCount() const;
    size_t GetEditCount() const;
    // Whether a control with the id is shown.
    bool IsControlVisible(int id) const;

    // bounds = the object's rectangle inflated by 4.
    void UpdateBounds();
    // bounds, inflated by a further 4 when selected.
    ZRect GetInvalidRect() const;
    // Repaints the object's area in the designer window (nothing without one).
    void Invalidate();
    int HitTest(ZPoint point) const;
    bool Contains(ZPoint point) const;
    void MoveTo(ZPoint point);
    // x grows by x · fx and y by y · fy, in single precision, truncated toward zero, and stays
    // within kMaxCoordinate.
    void Scale(float fx, float fy);
    void Select(bool on);

    int32_t GetKind() const { return m_kind; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    ZRect GetRect() const { return {m_x, m_y, m_x + m_width, m_y + m_height}; }
    const ZRect& GetBounds() const { return m_bounds; }
    void SetSize(int32_t width, int32_t height);
    int32_t GetTemplatePart() const { return m_templatePart; }
    int32_t GetFlag() const { return m_flag; }
    int32_t GetLink() const { return m_link; }
    void SetLink(int32_t link) { m_link = link; }
    bool IsSelected() const { return m_selected; }
    CRMComm* GetComm() const { return m_comm; }
    CVxView* GetView() const { return m_view; }
    IDesignerWindow* GetOwner() const { return m_owner; }
    const CSelectionBitmaps* GetSelectionBitmaps() const { return m_selectionBitmaps; }
    void SetSelectionBitmaps(const CSelectionBitmaps* bitmaps) { m_selectionBitmaps = bitmaps; }

protected:
    void SetView(CVxView* view) { m_view = view; }

private:
    struct Controls;

    void DrawSelection(ZDC& dc) const;

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = kNewSize;
    int32_t m_height = kNewSize;
    CRMComm* m_comm = nullptr;
    CVxView* m_view = nullptr;
    IDesignerWindow* m_owner = nullptr;
    const CSelectionBitmaps* m_selectionBitmaps = nullptr;
    int32_t m_kind = kText;
    int32_t m_templatePart = kBodyPart;
    int32_t m_flag = 1;
    int32_t m_link = 0;
    ZRect m_bounds;
    std::unique_ptr<Controls> m_controls;
    bool m_selected = false;
};
