#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/events/IRunDialog.h"
#include "console/ui/ZelDialog.h"

#include <map>
#include <memory>

class CModifyRun;
class CRMComm;
class CZelTabCtrl;
class RunDialogModel;
class RunPage;

// "Run Settings": the run properties dialog. It creates a run in a group, changes a run or the
// default run that new runs start from, or edits a run the group wizard prepared, on five tabbed
// pages (General, Dozeze, Auto finish, Qualification Requirements and, except for the default
// run, Timelines). OK applies and closes; "Apply and create another" (new runs only) applies and
// stays open for the next run; Cancel drops whatever the dialog queued. The rules are
// RunDialogModel's. User interface thread.
class CRunDialog : public CZelDialog, public IRunDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 15221;
    static constexpr int kPictureId = 15222;
    static constexpr int kTitleId = 15223;
    static constexpr int kSubtitleId = 15224;
    static constexpr int kTabId = 15225;
    static constexpr int kApplyCreateOtherId = 15226;
    static constexpr int kNewRunPicture = 15201;
    static constexpr int kChangeRunPicture = 15202;

    explicit CRunDialog(QWidget* parent = nullptr);
    ~CRunDialog() override;

    // Prepares the dialog on a data store: no run, group or track, no prepared run.
    CRunDialog& SetData(CRMComm* comm);
    CRunDialog& SetGroupID(uint32_t groupId);
    CRunDialog& SetRunID(uint32_t runId);
    CRunDialog& SetTrackID(uint32_t trackId);
    // A run the group wizard prepared; the dialog writes into it and commits nothing. Not owned.
    CRunDialog& SetModifyRun(CModifyRun* run);

    int DoModal() override;

    // IRunDialog
    bool IsNewRun() const override;
    uint32_t GetRunID() const override { return m_runId; }
    uint32_t GetGroupID() const override { return m_groupId; }
    uint32_t GetTrackID() const override { return m_trackId; }
    const CBaseRun* GetRun() const override;
    Cevent* GetGroup() const override;
    CBaseTrack* GetTrack() const override;
    void OnRunTypeChanged(int type) override;

    // Checks, saves and commits as the model says; false keeps the dialog open (on the page that
    // refused, or with a message when nothing could be sent).
    bool Apply();
    void OnApplyAndCreateAnother();

    // The page of the index (RunDialogModel's page numbers), null when not shown.
    RunPage* GetPage(int index) const;
    CZelTabCtrl& Tabs() const;
    // The page index the selected tab shows.
    int GetShownPage() const;
    void ShowTab(int tab);
    RunDialogModel* Model() const { return m_model.get(); }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0xFFFFFFFF;
    uint32_t m_groupId = 0xFFFFFFFF;
    uint32_t m_trackId = 0xFFFFFFFF;
    CModifyRun* m_pendingRun = nullptr;
    std::unique_ptr<RunDialogModel> m_model;
    // By page index; children of the dialog, deleted with it.
    std::map<int, RunPage*> m_pages;
};
