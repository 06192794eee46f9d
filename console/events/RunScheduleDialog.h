#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <string>

class CMain;
class CRMComm;
class CZelListCtrl;
class RunScheduleModel;

// "Run Schedule Editor" of an event: the runs of its groups by start time under a heading for
// each date (RunScheduleModel), with Export and Print in a task pane beside the list. A click on
// a run opens "Modify the start time" for it. Close sends the edited start times in one commit;
// Print sends them first, then prints the event's schedule; Esc sends nothing. Export writes the
// list as shown. A run deleted on another console meanwhile leaves the list, and the operator
// is told. User interface thread.
class CRunScheduleDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 10109;
    static constexpr int kBandId = 244;
    static constexpr int kSeparatorId = 246;
    static constexpr int kListId = 10190;
    static constexpr int kPictureId = 10191;
    static constexpr int kScheduleLabelId = 10192;
    static constexpr int kTitleId = 10193;
    static constexpr int kSubtitleId = 10189;
    static constexpr int kTasksId = 1000;
    static constexpr int kPicture = 10143;
    static constexpr int kTasksPicture = 10132;
    static constexpr uint32_t kPrint = 30000;
    static constexpr uint32_t kExport = 30001;
    static constexpr int kExportImage = 19;
    static constexpr int kPrintImage = 15;
    static constexpr const char* kPrintTemplate = "EventSchedule.pmt";

    explicit CRunScheduleDialog(QWidget* parent = nullptr);
    ~CRunScheduleDialog() override;

    // Before the modal run; none is owned. The task images are the registration page's.
    void SetData(CMain* module, CRMComm* comm, const CZelTasksControl::ImageList* taskImages);
    void SetEventID(uint32_t eventId) { m_eventId = eventId; }

    int DoModal() override;

    CZelListCtrl& List() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    // Null before the dialog was initialised.
    RunScheduleModel* Model() const { return m_model.get(); }

    // The list's click: the start time editor for the selected run.
    void OnListClick();
    void OnPrint();
    void OnExport();
    bool OnCommand(uint32_t id) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    class ListCtrl;
    static unsigned RegisterTemplate();
    void CreateTasks();
    // Shows the model's lines again.
    void Refill();
    // Sends the edits; false (and the operator told) when they could not be sent.
    bool Apply();
    std::string EventName() const;

    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    const CZelTasksControl::ImageList* m_taskImages = nullptr;
    uint32_t m_eventId = 0xFFFFFFFF;
    std::unique_ptr<RunScheduleModel> m_model;
    CZelTasksControl* m_tasks = nullptr;
    ZImageList m_runImages;
};
