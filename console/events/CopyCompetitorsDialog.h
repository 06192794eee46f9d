#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCopyCompetitorList;
class CMain;
class CRMComm;
class CUTF8ComboBoxEx;
class CopyCompetitorsModel;
class IQuestionPrompt;

// "Copy competitors to run or group": the result rows of a run or merge with check marks, the
// selection tasks, the event's groups and runs to copy to, and the copy of the marked
// competitors into the chosen run, optionally without their transponders. A group chosen as the
// target leaves the window open; a Cancel in the duplicate question keeps what was copied, says
// so and closes it. Modal. User interface thread.
class CCopyCompetitorsDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 10101;
    static constexpr int kPictureId = 10047;
    static constexpr int kTitleId = 10015;
    static constexpr int kSubtitleId = 10013;
    static constexpr int kTasksId = 10035;
    static constexpr int kListCaptionId = 10008;
    static constexpr int kListId = 10006;
    static constexpr int kTargetCaptionId = 10033;
    static constexpr int kTargetId = 10028;
    static constexpr int kResetId = 10023;
    static constexpr int kPicture = 11171;
    static constexpr int kTargetImages = 10096;
    enum Command : uint32_t { kSelectMenu = 10000, kDeselectMenu = 10001 };

    explicit CCopyCompetitorsDialog(QWidget* parent = nullptr);
    ~CCopyCompetitorsDialog() override;

    // Neither is owned.
    void SetContext(CMain* main, CRMComm* comm);
    // The event, the run or merge, its result view's name and a column to sort on (may be empty).
    void SetSource(uint32_t eventId, uint32_t sourceId, const std::string& viewName,
                   const std::string& sortColumn);
    // Rows marked from the start.
    void SetPreselected(const std::vector<uint32_t>& ids) { m_preselected = ids; }
    // The duplicate question; the question dialog when none is given. Not owned.
    void SetQuestionPrompt(IQuestionPrompt* prompt) { m_prompt = prompt; }

    CCopyCompetitorList& List() const;
    CUTF8ComboBoxEx& TargetBox() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    // Null before the window is shown or without a comm.
    CopyCompetitorsModel* Model() const { return m_model.get(); }

    // IFactoryDialog
    int DoModal() override;

    bool OnCommand(uint32_t id) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    // The list's rows, in its order, to the model.
    void SyncRows();
    void RunTask(int task);
    void ShowTasksCurrent();
    void FillTargets();
    void OnTargetChosen();
    void ShowMenu(const QPoint& at);

    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    uint32_t m_eventId = 0xFFFFFFFF;
    uint32_t m_sourceId = 0xFFFFFFFF;
    std::string m_viewName;
    std::string m_sortColumn;
    std::vector<uint32_t> m_preselected;
    IQuestionPrompt* m_prompt = nullptr;
    std::unique_ptr<CopyCompetitorsModel> m_model;
    CZelTasksControl* m_tasks = nullptr;
    int m_taskGroup = 0;
    ZImageList m_checkImages;
};
