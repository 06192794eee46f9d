#pragma once

#include "console/ui/ZelBaseChildWnd.h"
#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>

class CBaseModule;
class CBaseRun;
class CData;
class CDMCommInterface;
class CFrameLibraryDialog;
class CFrameLibraryPage;
class CLogItem;

// The one window of a console function in the main frame: a child frame that the operator
// cannot close (it ends with its module), filled by the frame dialog with the header band and
// the function's pages. The owning module makes it, puts it into the main frame and calls Init;
// until then every operation does nothing, CanClose answers true and HasPages false. Commands of
// the main menu reach the pages through it. User interface thread.
class CFrameLibraryChildWnd : public CZelBaseChildWnd {
public:
    explicit CFrameLibraryChildWnd(QWidget* parent = nullptr);
    ~CFrameLibraryChildWnd() override;

    // Keeps the three (none owned); the first call makes the frame dialog, shows the window
    // maximised and lets the dialog fill it. A later call only replaces what is kept.
    void Init(CBaseModule* module, CData* store, CDMCommInterface* dmComm);

    // The frame takes the page; false, the page dropped, when it holds no more.
    bool AddPage(std::unique_ptr<CFrameLibraryPage> page);
    void OnConnected();
    void OnDisconnected();
    void OnDataReady();
    // Every page hears of it; a run given also says whether its scoreboard feed is on hold.
    void OnActiveRunChanged(CBaseRun* run);
    void OnLogItem(const CLogItem& item);
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state);
    void OnHotKey(uint32_t keyCode, int64_t timeUs);
    void RemoveAllPages();
    bool HasPages() const;
    // Asks the pages in order; false at the first that refuses.
    bool CanClose();

    CBaseModule* GetModule() const { return m_module; }
    CData* GetDataStore() const { return m_store; }
    CDMCommInterface* GetDMComm() const { return m_dmComm; }
    // Null before Init.
    CFrameLibraryDialog* GetFrameDialog() const { return m_dialog.get(); }

protected:
    // The main menu's commands: the frame's own and those its pages take.
    bool OnCommand(uint32_t id) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CBaseModule* m_module = nullptr;
    CData* m_store = nullptr;
    CDMCommInterface* m_dmComm = nullptr;
    std::unique_ptr<CFrameLibraryDialog> m_dialog;
};
