/*
 * Holds the draw objects of one screen of a print template, and stores, draws and edits them. The
 * screen owns one list and may point to a second, shared one; in both, the front element is the
 * topmost object. Drawing runs from back to front, shared objects first, while searches and the
 * GetFirstObject and GetNextObject walk take the screen's own objects first. The walk keeps its
 * place in a single cursor, so whatever removes objects must also see to that cursor.
 */
#include "console/printing/ResultScreen.h"

#include "console/printing/DrawObject.h"
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/IDesignerWindow.h"
#include "console/printing/IScreenWorkspace.h"
#include "console/printing/ITextRenderer.h"
#include "console/printing/PageFormat.h"
#include "console/printing/PrintDatablock.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZDC.h"

#include <algorithm>

namespace {

// The kinds a screen record may hold; lap charts live in the workspace's shared objects only.
bool IsScreenKind(int32_t kind) {
    return kind == CDrawObject::kText || kind == CDrawObject::kTable ||
           kind == CDrawObject::kPicture || kind == CDrawObject::kLine ||
           kind == CDrawObject::kStartingGrid;
}

// The kind a designer tool makes; -1 for a tool that makes nothing.
int32_t KindOfTool(int tool) {
    switch (tool) {
        case CResultScreen::kLineTool:
            return CDrawObject::kLine;
        case CResultScreen::kTextTool:
            return CDrawObject::kText;
        case CResultScreen::kTableTool:
            return CDrawObject::kTable;
        case CResultScreen::kPictureTool:
            return CDrawObject::kPicture;
        case CResultScreen::kStartingGridTool:
            return CDrawObject::kStartingGrid;
        case CResultScreen::kLapchartTool:
            return CDrawObject::kLapchart;
        default:
            return -1;
    }
}

// Back to front: the front object is drawn last, on top.
void DrawBackToFront(const CDrawObjectList& objects, ZDC& dc, bool buttonDown, int32_t page) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        (*it)->Draw(&dc, buttonDown, page);
    }
}

}  // namespace

CResultScreen::CResultScreen(CMain* mainModule, CWFComm* fileClient, CRMComm* viewList,
                             IDesignerWindow* designer, IScreenWorkspace* workspace)
    : m_mainModule(mainModule),
      m_viewList(viewList),
      m_fileClient(fileClient),
      m_workspace(workspace),
      m_pageNumberFont(ZFontSpec::Points("Arial", kPageNumberPoints)),
      m_designer(designer) {
    // The handles are drawn only on a designer's screen.
    if (m_designer != nullptr) {
        m_handleBitmaps = CSelectionBitmaps::Load();
    }
    // Needs m_workspace, which the initializer list has set by now, for the page size and
    // orientation.
    UpdateBands();
}

CResultScreen::~CResultScreen() = default;

const CPageFormat& CResultScreen::PageFormat() const {
    if (m_workspace != nullptr) {
        return m_workspace->GetPageFormat();
    }
    // The method returns a reference, so the stand-alone format has to outlive the call; it is
    // built once and shared by screens that have no workspace.
    static const CPageFormat withoutPrinter(nullptr);
    return withoutPrinter;
}

int32_t CResultScreen::ScreenCount() const {
    return m_workspace != nullptr ? m_workspace->GetScreenCount() : 1;
}

ZRect CResultScreen::GetPageRect() const {
    const ZPoint origin = CPageFormat::GetOrigin();
    const ZSize size = PageFormat().GetPageSize();
    // The page starts at the format's origin, not necessarily at 0,0, so right and bottom are the
    // origin plus the size.
    return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
}

// Works the header and footer bands out from the current page format. Draw and CreateObject call
// it again before they use the bands, because the paper or the orientation may have changed since.
void CResultScreen::UpdateBands() {
    const ZRect page = GetPageRect();
    const int footerHeight = PageFormat().GetOrientation() == CPageFormat::kLandscape
                                 ? kLandscapeFooterHeight
                                 : kPortraitFooterHeight;
    m_headerBand = {page.left, page.top, page.right, page.top + kHeaderHeight};
    // The offset places the footer's top up from the page's bottom edge; the height then runs down
    // from there. Only the height depends on the orientation.
    const int footerTop = page.bottom - kFooterOffset;
    m_footerBand = {page.left, footerTop, page.right, footerTop + footerHeight};
}

// Filled afresh for each object, so it carries the picture folder and the data selection as they
// stand at that moment.
CDrawObjectContext CResultScreen::Context(int32_t part, bool withTool) const {
    CDrawObjectContext context;
    context.comm = m_viewList;
    context.owner = m_designer;
    context.mainModule = m_mainModule;
    context.fileClient = m_fileClient;
    context.templatePart = part;
    context.pictureFolder = m_pictureFolder;
    context.dataSelection = m_dataSelection;
    context.madeWithTool = withTool;
    return context;
}

void CResultScreen::Prepare(CDrawObject& object) const {
    // Without a designer the bitmaps were not loaded, and the object gets the set in its default
    // state.
    object.SetSelectionBitmaps(&m_handleBitmaps);
    object.CreateControls();
}

std::unique_ptr<CDrawObject> CResultScreen::MakeObject(int32_t kind, int32_t part,
                                                       bool withTool) const {
    auto object = CDrawObjectFactory::Create(kind, Context(part, withTool));
    // The factory may return nothing, which is passed on to the caller unprepared.
    if (object) {
        Prepare(*object);
    }
    return object;
}

// Writes the screen to the block or reads it back, by two separate branches that must list the
// same fields in the same order. A new field belongs in both, behind a version test, or older
// templates would be read out of step.
bool CResultScreen::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
    if (writing) {
        // Transient objects are skipped in the loop below as well; the count must equal the number
        // of records written, since reading relies on it.
        const auto count = std::count_if(m_ownObjects.begin(), m_ownObjects.end(),
                                         [](const auto& object) { return !object->IsTransient(); });
        block.PutInt32(m_group).PutString(m_name).PutUInt32(m_background).PutInt32(m_displayTime);
        block.PutInt32(static_cast<int32_t>(count)).PutInt32(m_fullScreen);
        if (version >= 1) {
            block.PutInt32(m_enabled);
        }
        if (version >= 2) {
            block.PutInt32(m_displayFlags[0]).PutInt32(m_displayFlags[1]);
            block.PutUInt32(m_displayValue);
        }
        // Back to front: reading puts each object at the front, so the order survives.
        for (auto it = m_ownObjects.rbegin(); it != m_ownObjects.rend(); ++it) {
            if (!(*it)->IsTransient()) {
                (*it)->Serialize(block, version, true);
            }
        }
        return !block.Failed();
    }

    m_ownObjects.clear();
    // Clearing the list leaves the cursor's iterator dangling, so the walk is ended with it.
    m_cursorList = nullptr;
    int32_t count = 0;
    block.GetInt32(m_group).GetString(m_name).GetUInt32(m_background).GetInt32(m_displayTime);
    // A count that is negative or above kMaxObjects comes back as 0 with the block failed, so no
    // object is made for it.
    block.GetCount(count, kMaxObjects).GetInt32(m_fullScreen);
    // Fields that an older version lacks keep the values the screen had before the call.
    if (version >= 1) {
        block.GetInt32(m_enabled);
    }
    if (version >= 2) {
        block.GetInt32(m_displayFlags[0]).GetInt32(m_displayFlags[1]);
        block.GetUInt32(m_displayValue);
    }
    for (int32_t i = 0; i < count && !block.Failed(); ++i) {
        auto object = CDrawObjectFactory::CreateForRecord(
            block, Context(CDrawObject::kBodyPart, false), IsScreenKind, "a screen");
        if (!object) {
            break;
        }
        Prepare(*object);
        // Taken before the move, which leaves the local pointer empty.
        CDrawObject* added = object.get();
        m_ownObjects.push_front(std::move(object));
        added->Serialize(block, version, false);
    }
    if (block.Failed()) {
        // No half-read set of objects is kept, but the fields read above are not put back to their
        // earlier values.
        m_ownObjects.clear();
        return false;
    }
    m_changed = 0;
    return true;
}

// Empties the screen's own list and resets its display settings. The shared objects, the group,
// the name and the display time stay as they are.
void CResultScreen::Clear() {
    m_ownObjects.clear();
    m_cursorList = nullptr;
    m_fullScreen = 0;
    m_enabled = 1;
    m_displayFlags = {1, 1};
    m_background = kDefaultBackground;
    m_displayValue = 0;
}

void CResultScreen::Draw(ZDC& dc) {
    if (m_designer == nullptr) {
        return;
    }
    UpdateBands();
    // The band outlines are an editing aid: they do not appear on paper, and they are drawn first
    // so that the objects lie over them.
    if (!dc.IsPrinting() && m_designer->IsEditing()) {
        const ZPen pen = dc.SelectPen({PS_DASH, 1, RGB(0, 0, 0)});
        const ZBrush brush = dc.SelectBrush({RGB(255, 255, 255), true});
        dc.Rectangle(m_headerBand);
        dc.Rectangle(m_footerBand);
        // The earlier brush and pen go back into the device context, which the caller goes on
        // using.
        dc.SelectBrush(brush);
        dc.SelectPen(pen);
    }
    if (m_sharedObjects != nullptr) {
        DrawBackToFront(*m_sharedObjects, dc, m_buttonDown != 0, m_pageNumber);
    }
    // The screen's own objects come after the shared ones and so cover them where they overlap.
    DrawBackToFront(m_ownObjects, dc, m_buttonDown != 0, m_pageNumber);
    DrawPageNumber(dc);
}

void CResultScreen::DrawPageNumber(ZDC& dc) const {
    const int32_t screens = ScreenCount();
    // A single screen gets no number; on the second of five the text ends in "2/5".
    if (m_showPageNumber == 0 || screens <= 1) {
        return;
    }
    const std::string text = CLanguages::CurrentText("lgLabel_Page") + " " +
                             std::to_string(m_pageNumber) + "/" + std::to_string(screens);
    const ZRect page = GetPageRect();
    ZRect rect{page.right - kPageNumberWidth, page.bottom - kPageNumberHeight, page.right,
               page.bottom};
    if (dc.IsPrinting()) {
        // On paper the rectangle has to be in device units. m_designer is used here without a
        // test, because Draw returns early when there is none.
        rect = m_designer->PageToDevice(rect);
    }
    const COLORREF color = dc.SetTextColor(RGB(0, 0, 0));
    ITextRenderer& renderer = m_designer->GetTextRenderer();
    renderer.SetAlignment(kPageNumberAlignment);
    renderer.SetFlags(kPageNumberFlags);
    renderer.SetMode(kPageNumberMode);
    // A point is 1/72 inch, so the product gives the font's height in page units; a 12-point font
    // would take a sixth of kUnitsPerInch.
    renderer.SetFont(m_pageNumberFont, kPageNumberPoints * CPageFormat::kUnitsPerInch / 72);
    renderer.SetText(text);
    renderer.Draw(dc, rect, 1.0);
    dc.SetTextColor(color);
}

// Makes the object a designer tool stands for, with its top left corner at the given point,
// selects it and puts it in front. Returns null, with the list unchanged, when the tool makes
// nothing or the factory refuses. The screen keeps ownership of the object returned.
CDrawObject* CResultScreen::CreateObject(int tool, int x, int y) {
    UpdateBands();
    // Only the header's lower edge is tested, so a point between the two bands counts as footer
    // too.
    const bool inFooter = y >= m_headerBand.bottom;
    const ZRect& band = inFooter ? m_footerBand : m_headerBand;
    const int32_t kind = KindOfTool(tool);
    auto made =
        kind < 0 ? nullptr
                 : MakeObject(kind, inFooter ? CDrawObject::kFooterPart : CDrawObject::kHeaderPart,
                              true);
    if (!made) {
        return nullptr;
    }
    CDrawObject* object = made.get();
    m_ownObjects.push_front(std::move(made));
    object->SetLink(m_pageNumber);
    object->MoveTo({x, y});
    object->Select(true);
    // The corner stays inside the band the object was made in. Resize keeps the sides at their
    // minimum, so the rectangle never turns over; an object made too near the band's edge for
    // that minimum moves in by what it lacks.
    const ZPoint corner{std::min(x + object->GetWidth(), band.right - 1),
                        std::min(y + object->GetHeight(), band.bottom - 1)};
    object->Resize(corner, nullptr, CDrawObject::kBottomRight);
    const ZRect rect = object->GetRect();
    // Say the band's right is 2000, x is 1900 and the width 300: the corner is cut to 1999. If the
    // minimum width is 150, the right side lands at 2050, 51 too far, and the object moves to 1900
    // - 51 = 1849. An axis that fits moves by 0, and the outer max stops the move at the band's
    // left and top.
    if (rect.right > corner.x || rect.bottom > corner.y) {
        object->MoveTo({std::max(band.left, rect.left - std::max(0, rect.right - corner.x)),
                        std::max(band.top, rect.top - std::max(0, rect.bottom - corner.y))});
    }
    m_grip = CDrawObject::kBottomRight;
    m_hoverState = 1;
    object->ShowControls();
    return object;
}

// Takes ownership and puts the object in front; null is ignored. Prepare is not run here, unlike
// in MakeObject, so the object goes in as it comes.
void CResultScreen::AddObject(std::unique_ptr<CDrawObject> object) {
    if (object) {
        m_ownObjects.push_front(std::move(object));
    }
}

// Looks in the screen's own list, then in the shared one if there is one, comparing addresses. The
// list is returned along with the position because splice and erase need the list that holds the
// element. When the result is null, the iterator must not be used.
CDrawObjectList* CResultScreen::Find(CDrawObject* object, CDrawObjectList::iterator& at) {
    for (CDrawObjectList* list : {&m_ownObjects, m_sharedObjects}) {
        if (list == nullptr) {
            continue;
        }
        at = std::find_if(list->begin(), list->end(),
                          [&](const auto& held) { return held.get() == object; });
        if (at != list->end()) {
            return list;
        }
    }
    return nullptr;
}

void CResultScreen::BringToFront(CDrawObject* object) {
    CDrawObjectList::iterator at;
    if (CDrawObjectList* list = Find(object, at)) {
        // The object moves within the list that holds it, so a shared object brought to the front
        // still lies under the screen's own ones. Splicing moves the element itself, which keeps
        // iterators, the walk's cursor among them, valid.
        list->splice(list->begin(), *list, at);
    }
}

void CResultScreen::SendToBack(CDrawObject* object) {
    CDrawObjectList::iterator at;
    if (CDrawObjectList* list = Find(object, at)) {
        list->splice(list->end(), *list, at);
    }
}

// Takes the object out of whichever list holds it and hands its ownership to the caller; null when
// neither list has it.
std::unique_ptr<CDrawObject> CResultScreen::RemoveObject(CDrawObject* object) {
    CDrawObjectList::iterator at;
    CDrawObjectList* list = Find(object, at);
    if (list == nullptr) {
        return nullptr;
    }
    // Erasing the element under the cursor would leave it dangling, so the walk ends and
    // GetNextObject returns null. The lists are compared first, because iterators of different
    // lists must not be compared.
    if (m_cursorList == list && m_cursor == at) {
        m_cursorList = nullptr;
    }
    std::unique_ptr<CDrawObject> removed = std::move(*at);
    list->erase(at);
    return removed;
}

// Begins a walk over the own objects and then the shared ones, front to back in each. With A and B
// of its own and a shared S, the calls give A, B, S and then null. There is one cursor per screen,
// so a second walk started inside the first takes over its place.
CDrawObject* CResultScreen::GetFirstObject() {
    m_cursorList = &m_ownObjects;
    m_cursor = m_ownObjects.begin();
    if (m_cursor == m_ownObjects.end()) {
        if (m_sharedObjects == nullptr || m_sharedObjects->empty()) {
            m_cursorList = nullptr;
            return nullptr;
        }
        m_cursorList = m_sharedObjects;
        m_cursor = m_sharedObjects->begin();
    }
    return m_cursor->get();
}

CDrawObject* CResultScreen::GetNextObject() {
    if (m_cursorList == nullptr) {
        return nullptr;
    }
    ++m_cursor;
    if (m_cursor == m_cursorList->end()) {
        // Going on to the shared list happens only from the end of the own one; an end reached in
        // the shared list, or no shared objects, finishes the walk.
        if (m_cursorList != &m_ownObjects || m_sharedObjects == nullptr ||
            m_sharedObjects->empty()) {
            // With the list cleared, further calls keep returning null instead of stepping past
            // the end.
            m_cursorList = nullptr;
            return nullptr;
        }
        m_cursorList = m_sharedObjects;
        m_cursor = m_sharedObjects->begin();
    }
    return m_cursor->get();
}

// Scales only the screen's own objects, as the refresh and font calls below also leave the shared
// list alone.
void CResultScreen::ScaleObjects(float fx, float fy) {
    for (const auto& object : m_ownObjects) {
        object->Scale(fx, fy);
    }
}

void CResultScreen::RefreshObjects() {
    for (const auto& object : m_ownObjects) {
        object->RefreshTitles();
    }
}

void CResultScreen::SetFont(const std::string& faceName, uint8_t charSet) {
    for (const auto& object : m_ownObjects) {
        object->ApplyFont(faceName, charSet);
    }
    // The page number is not an object in the list, so its font is changed separately; it takes
    // the face name but not the character set.
    m_pageNumberFont.face = faceName;
}
