#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseCompetitor;
class CCMCommInterface;
class CFrameLibraryPage;
class CMain;
class CParameters;
class CRMComm;
class CRMLapViewRow;
class CRun;
class CTimingComponent;
class CTimingFrameWnd;
class CUnrelatedDialog;

// The hub of the timing window: it owns the operator dialogs (each a CTimingComponent), hands
// them the open run, clears them and passes them the timing keys, always in the order of its
// list, and offers the views and dialogs the operations they share (the console's editors and
// printing through CDialogLib, the log). Made by the timing dialog, which gives it the views
// frame; gone with it, and its components with it. User interface thread.
class CTimingManager {
public:
    static constexpr const char* kOvalSetting = "Enable Oval";

    // None of the references is owned; any may be null in a window without them. The oval mode
    // is read once: it holds when the server's setting is exactly 1.
    CTimingManager(CMain* module, CRMComm* comm, CFrameLibraryPage* page);
    virtual ~CTimingManager();
    CTimingManager(const CTimingManager&) = delete;
    CTimingManager& operator=(const CTimingManager&) = delete;

    // Appends the component to the list, gives it its references, and owns it.
    void AddComponent(std::unique_ptr<CTimingComponent> component);
    size_t GetComponentCount() const { return m_components.size(); }
    void SetFrame(CTimingFrameWnd* frame) { m_frame = frame; }
    // The unrelated-transponder dialog among the components; null for none.
    CUnrelatedDialog* GetUnrelatedDialog() const;
    CTimingFrameWnd* GetFrame() const { return m_frame; }

    // Keeps the run and hands it to every component in list order.
    void SetRun(CRun* run);
    // Every component in list order lets go of the run, which the manager keeps.
    void ClearRun();
    void SendKeyCommand(uint32_t key, int64_t timeUs);
    // A flag button's pair (colour, kind) to every component; the run control gives the open run
    // that flag at the current time.
    void AddFlag(uint8_t colour, uint8_t kind);
    // The line-up dialog in its lap mode; nothing without it (the track is no oval).
    void ShowLineup();
    // The flag time dialog on a flag row of the open run, modally.
    void EditFlag(const CRMLapViewRow& row);
    CRun* GetRun() const { return m_run; }
    bool IsOval() const { return m_oval; }

    // The passing list. SelectPassing clears the list's selection, selects the passing's row,
    // scrolls it into view and focuses the list; ShowPassingListMenu opens the list's context
    // menu for its selection at the mouse position (the lap chart's right click does both).
    void SelectPassing(uint32_t passingId);
    void ShowPassingListMenu();
    // Puts the passing before the operator in the manual passing assignment, unless it waits
    // there already.
    void AssignPassing(const CRMLapViewRow& row);
    // The passing goes into the passing details window, which is shown when asked; then the
    // passing is selected in the list.
    void ShowPassingInfo(uint32_t passingId, bool show);
    // Selects the passing; while the camera server is connected, shows its frames in the finish
    // photos (a competitor's finish) or the passing photo window, else only loads it into the
    // passing details.
    void ShowPassingPhoto(const CRMLapViewRow& row);
    // The photo windows as they stand, when there is a camera client.
    void ShowFinishPhotos();
    void ShowPassingPhotos();
    // The camera server's client; null: none. Not owned.
    void SetCameraComm(CCMCommInterface* camera) { m_camera = camera; }
    CCMCommInterface* GetCameraComm() const { return m_camera; }

    // The console's editors for the open run; nothing without a run or without the dialog
    // helper.
    void NewCompetitor();
    void EditRun();
    void ShowAnnouncements();
    void AddPenalty(uint32_t competitorId);
    void AddTotalTimePenalty(const std::vector<uint32_t>& competitorIds);
    void ShowCompetitorDialog();
    // A registered competitor goes to the competitor editor (shown at once when asked); one
    // without a registration is offered to the unrelated-transponder dialog by its first
    // transponder.
    void EditCompetitor(const CBaseCompetitor& competitor, bool show);
    // Puts the transponder before the operator in the unrelated-transponder dialog.
    void ShowUnrelatedTransponder(uint32_t transponder);
    // The passing view shows only these competitors' passings.
    void ShowPassingsOf(const std::vector<uint32_t>& competitorIds);
    // The print dialog for the view parameters, and the designer's preview of them.
    void PrintTemplate(const CParameters& parameters);
    void ShowDesignerPreview(const CParameters& parameters);
    void WriteLog(const std::string& category, const std::string& text, uint8_t level, uint32_t id);

    CMain* GetModule() const { return m_module; }
    CRMComm* GetComm() const { return m_comm; }
    CFrameLibraryPage* GetPage() const { return m_page; }

private:
    // The first component of the class; null when none.
    template <typename Component>
    Component* FindComponent() const;

    CMain* m_module;
    CRMComm* m_comm;
    CFrameLibraryPage* m_page;
    std::vector<std::unique_ptr<CTimingComponent>> m_components;
    CTimingFrameWnd* m_frame = nullptr;
    CCMCommInterface* m_camera = nullptr;
    CRun* m_run = nullptr;
    bool m_oval = false;
};
