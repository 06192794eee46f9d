#pragma once

#include "console/timing/LoopTriggerList.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <string>

class CBaseDataCommInterface;
class CBaseEvent;
class CDMComm;
class CZelListCtrl;

// The loop trigger window, a plug-in tab of the setup views: the track sensors' events that the
// virtual decoder manager reports, newest at the bottom, with time, strength, temperature and
// the timeline of the setup views' event; they can be exported and printed. Rows stay when the
// session ends; the newest 10,000 are kept (LoopTriggerList). User interface thread.
class CLoopTriggerMessageDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplate = 13815;
    static constexpr int kListId = 10860;
    static constexpr const char* kLayout = "LoopTriggers";
    static constexpr uint32_t kExportCommand = 40000;
    static constexpr uint32_t kPrintCommand = 40001;

    // The comm and the store may be null.
    CLoopTriggerMessageDialog(CDMComm* decoders, CBaseDataCommInterface* store, QWidget* parent);
    ~CLoopTriggerMessageDialog() override;

    static unsigned RegisterTemplate();

    // The event whose track names the timelines; null: none.
    void SetEvent(CBaseEvent* event) { m_event = event; }
    void OnLoopTrigger(CDMLoopTrigger* trigger) override;
    // The commands of the list's menu (export, print).
    void RunMenuCommand(uint32_t command);

    CZelListCtrl& List() const { return *m_list; }
    const LoopTriggerList& Rows() const { return m_rows; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    class ListCtrl;
    std::string TimelineName(uint32_t timelineId) const;
    void ShowMenu(const QPoint& at);

    CDMComm* m_decoders;
    CBaseDataCommInterface* m_store;
    CBaseEvent* m_event = nullptr;
    LoopTriggerList m_rows;
    CZelListCtrl* m_list;  // a child window
    bool m_started = false;
};
