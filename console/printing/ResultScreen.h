#pragma once

#include "console/printing/DrawObjectList.h"
#include "console/printing/SelectionBitmaps.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CDrawObject;
class CMain;
struct CDrawObjectContext;
class CPageFormat;
class CPrintDatablock;
class CRMComm;
class CWFComm;
class IDesignerWindow;
class IScreenWorkspace;
class ZDC;

// One page of a print template, and one screen of the show when the workspace runs its screens
// on a display. A screen owns its own drawing objects, draws the workspace's shared objects
// beneath them, draws the designer's header and footer bands and the page number, and keeps
// itself as a record in the template. User interface thread.
class CResultScreen {
public:
    static constexpr COLORREF kDefaultBackground = 0x00FF8000;
    static constexpr int kHeaderHeight = 75;
    // The footer band starts this far above the page's bottom edge.
    static constexpr int kFooterOffset = 70;
    static constexpr int kPortraitFooterHeight = 70;
    static constexpr int kLandscapeFooterHeight = 75;
    static constexpr int kPageNumberWidth = 100;
    static constexpr int kPageNumberHeight = 20;
    static constexpr int kPageNumberPoints = 8;
    // The text renderer's settings for the page number: vertically centred on one line.
    static constexpr unsigned kPageNumberAlignment = 4;
    static constexpr unsigned kPageNumberFlags = 32;
    static constexpr int kPageNumberMode = 2;
    // The most objects a screen record may announce.
    static constexpr int32_t kMaxObjects = 100000;
    // Designer tools.
    static constexpr int kLineTool = 2;
    static constexpr int kTextTool = 3;
    static constexpr int kTableTool = 4;
    static constexpr int kPictureTool = 5;
    static constexpr int kStartingGridTool = 9;
    static constexpr int kLapchartTool = 10;

    // Without a workspace the paper is A4 portrait and the screen is the only one.
    CResultScreen(CMain* mainModule, CWFComm* fileClient, CRMComm* viewList,
                  IDesignerWindow* designer, IScreenWorkspace* workspace);
    ~CResultScreen();
    CResultScreen(const CResultScreen&) = delete;
    CResultScreen& operator=(const CResultScreen&) = delete;

    // The record of the screen and its own objects. Reading replaces the own objects; a record
    // that is cut short or holds an object kind a screen cannot hold fails (false, the
    // datablock failed, a log line naming the kind) and leaves no object of it.
    bool Serialize(CPrintDatablock& block, int32_t version, bool writing);
    // Deletes the own objects and resets the display values.
    void Clear();
    void Draw(ZDC& dc);
    // A new object of the designer tool at the point, in the band the point lies in; null for a
    // tool that makes nothing or a kind not built.
    CDrawObject* CreateObject(int tool, int x, int y);
    // Puts the object at the front (top) of the own objects.
    void AddObject(std::unique_ptr<CDrawObject> object);
    // Within whichever of the own or shared objects hold it; others are left alone.
    void BringToFront(CDrawObject* object);
    void SendToBack(CDrawObject* object);
    // Takes the object out of whichever list holds it; null when neither does.
    std::unique_ptr<CDrawObject> RemoveObject(CDrawObject* object);
    // The own objects, then the shared ones, each front to back; null at the end.
    CDrawObject* GetFirstObject();
    CDrawObject* GetNextObject();
    void ScaleObjects(float fx, float fy);
    void RefreshObjects();
    // The face name and character set for every own object and the page number.
    void SetFont(const std::string& faceName, uint8_t charSet);

    const ZRect& GetHeaderBand() const { return m_headerBand; }
    const ZRect& GetFooterBand() const { return m_footerBand; }
    // The page in designer units.
    ZRect GetPageRect() const;

    const CDrawObjectList& GetOwnObjects() const { return m_ownObjects; }
    void SetSharedObjects(CDrawObjectList* shared) { m_sharedObjects = shared; }
    int32_t GetGroup() const { return m_group; }
    void SetGroup(int32_t group) { m_group = group; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int32_t GetPageNumber() const { return m_pageNumber; }
    void SetPageNumber(int32_t page) { m_pageNumber = page; }
    int32_t GetDisplayTime() const { return m_displayTime; }
    void SetDisplayTime(int32_t seconds) { m_displayTime = seconds; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    COLORREF GetBackground() const { return m_background; }
    void SetBackground(COLORREF color) { m_background = color; }
    uint32_t GetDisplayValue() const { return m_displayValue; }
    void SetDisplayValue(uint32_t value) { m_displayValue = value; }
    int32_t GetDisplayFlag(int index) const { return m_displayFlags.at(index); }
    void SetDisplayFlag(int index, int32_t value) { m_displayFlags.at(index) = value; }
    bool IsFullScreen() const { return m_fullScreen != 0; }
    void SetFullScreen(bool on) { m_fullScreen = on ? 1 : 0; }
    bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    bool GetShowPageNumber() const { return m_showPageNumber != 0; }
    void SetShowPageNumber(bool show) { m_showPageNumber = show ? 1 : 0; }
    const ZFontSpec& GetPageNumberFont() const { return m_pageNumberFont; }
    const std::string& GetPictureFolder() const { return m_pictureFolder; }
    void SetPictureFolder(const std::string& folder) { m_pictureFolder = folder; }
    const std::array<int32_t, 4>& GetDataSelection() const { return m_dataSelection; }
    void SetDataSelection(const std::array<int32_t, 4>& selection) { m_dataSelection = selection; }
    void SetButtonDown(bool down) { m_buttonDown = down ? 1 : 0; }
    int32_t GetGrip() const { return m_grip; }
    void SetGrip(int32_t grip) { m_grip = grip; }
    int32_t GetHoverState() const { return m_hoverState; }
    void SetHoverState(int32_t state) { m_hoverState = state; }

private:
    const CPageFormat& PageFormat() const;
    int32_t ScreenCount() const;
    // The bands from the paper, the footer as high as the orientation makes it.
    void UpdateBands();
    // What this screen hands to new objects.
    CDrawObjectContext Context(int32_t part, bool withTool) const;
    // Hands a new object the selection bitmaps and lets it make its controls.
    void Prepare(CDrawObject& object) const;
    // A new object of the kind.
    std::unique_ptr<CDrawObject> MakeObject(int32_t kind, int32_t part, bool withTool) const;
    void DrawPageNumber(ZDC& dc) const;
    // The list that holds the object and its place there; null when neither does.
    CDrawObjectList* Find(CDrawObject* object, CDrawObjectList::iterator& at);

    CMain* m_mainModule;
    CRMComm* m_viewList;
    CWFComm* m_fileClient;
    IScreenWorkspace* m_workspace;
    int32_t m_group = 0;
    std::string m_name;
    int32_t m_pageNumber = 0;
    int32_t m_displayTime = 0;
    int32_t m_enabled = 1;
    ZFontSpec m_pageNumberFont;
    int32_t m_changed = 0;
    COLORREF m_background = kDefaultBackground;
    uint32_t m_displayValue = 0;
    std::array<int32_t, 2> m_displayFlags{1, 1};
    std::array<int32_t, 4> m_dataSelection{-1, -1, -1, 0};
    int32_t m_buttonDown = 0;
    int32_t m_grip = -1;
    int32_t m_hoverState = 0;
    CDrawObjectList m_ownObjects;
    CDrawObjectList* m_sharedObjects = nullptr;
    // Where GetNextObject goes on: in the own objects, then in the shared ones.
    CDrawObjectList* m_cursorList = nullptr;
    CDrawObjectList::iterator m_cursor;
    std::string m_pictureFolder;
    int32_t m_showPageNumber = 1;
    int32_t m_fullScreen = 0;
    IDesignerWindow* m_designer;
    CSelectionBitmaps m_handleBitmaps;
    ZRect m_headerBand;
    ZRect m_footerBand;
};
