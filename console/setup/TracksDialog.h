#pragma once

#include "console/setup/TrackListModel.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class CRMComm;
class CTrackConfigurationItem;
class CTrackListCtrl;
class CWFComm;

// "System Setup Manager": every track the server knows, listed with its length, units and
// photocell settings; a track is added through the track wizard or from a configuration file,
// opened in the track setup dialog (read-only once results exist, refused while the active run is
// timed on it; every run is recalculated after the dialog closed) and deleted after a question.
// The rules are TrackListModel's. Modal. User interface thread.
class CTracksDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13813;
    static constexpr int kBandId = 10830;
    static constexpr int kTitleId = 10832;
    static constexpr int kPictureId = 10844;
    static constexpr int kNoteId = 10828;
    static constexpr int kListId = 10845;
    static constexpr int kAddId = 10846;
    static constexpr int kEditId = 10847;
    static constexpr int kDeleteId = 10848;
    static constexpr int kAddFromFileId = 10849;
    static constexpr int kHeaderPicture = 13678;

    // Neither is owned; the file server's comm may be null (no standard configurations).
    CTracksDialog(CRMComm& comm, CWFComm* fileComm, QWidget* parent = nullptr);
    ~CTracksDialog() override;

    CTrackListCtrl& List() const;
    CTrackConfigurationItem& Item() const { return *m_item; }

    // How the track setup dialog and the track wizard are run: modally by default; tests stand
    // in for them.
    void SetSetupRunner(TrackListModel::SetupRunner runner) { m_runSetup = std::move(runner); }
    void SetWizardRunner(std::function<void()> runner) { m_runWizard = std::move(runner); }

    bool OnCommand(uint32_t id) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void UpdateButtons();

    CRMComm& m_comm;
    CWFComm* m_fileComm;
    // Lives as long as the dialog, so that a track added from a file still gets its file.
    std::unique_ptr<CTrackConfigurationItem> m_item;
    TrackListModel::SetupRunner m_runSetup;
    std::function<void()> m_runWizard;
};
