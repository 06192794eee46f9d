#pragma once

#include "console/app/DialogArgs.h"
#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CStartingGridListCtrl;
class CUTF8ComboBox;
class QPushButton;

// The starting-grid editor of one run: the grid (CStartingGridListCtrl) with its position,
// publish and other tasks beside it, and below it the three settings of the printed grid (header
// and footer comments, the additional data per competitor). The grid is filled a quarter second
// after the dialog shows.
//
// Close keeps the operator's changes: it saves the grid when the operator changed it and the
// settings when they were changed, and writes nothing otherwise. Save writes what differs from
// the records at once, also what the load itself changed (a gap of more than ten places closed,
// competitors without a position numbered), which the operator thereby confirms; it is enabled
// while there is such a difference. Escape ends without saving. The wizard task ends the dialog
// asking for the starting-grid wizard, which the dialog helper runs before opening the editor
// again. User interface thread.
class CStartingGridDialog : public CZelDialog, public IFactoryDialog, public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplateId = 11149;
    static constexpr int kDataId = 11324;
    static constexpr int kSubtitleId = 11325;
    static constexpr int kFooterId = 11326;
    static constexpr int kHeaderId = 11327;
    static constexpr int kHeaderLabelId = 11328;
    static constexpr int kTitleId = 11329;
    static constexpr int kPictureId = 11330;
    static constexpr int kStartPositionsId = 11331;
    static constexpr int kGridId = 11332;
    static constexpr int kFooterLabelId = 12114;
    static constexpr int kOtherId = 12115;
    static constexpr int kSaveId = 12116;
    static constexpr int kDataLabelId = 12117;
    static constexpr int kBandId = 244;
    static constexpr int kTasksId = 1000;
    static constexpr int kBanner = 11180;
    static constexpr int kTaskImages = 11125;
    static constexpr uint32_t kLoadTimer = 32000;
    static constexpr unsigned kLoadDelayMs = 250;

    // The task panel's commands.
    static constexpr uint32_t kWizardShortcut = 34000;
    static constexpr uint32_t kInvertGrid = 34001;
    static constexpr uint32_t kInvertTop = 34002;
    static constexpr uint32_t kGridLayout = 34003;
    static constexpr uint32_t kPrint = 34004;
    static constexpr uint32_t kPrintLandscape = 34005;
    static constexpr uint32_t kPrintList = 34006;
    static constexpr uint32_t kPrintNumbers = 34007;
    static constexpr uint32_t kExport = 34008;
    static constexpr uint32_t kWizard = 34014;

    explicit CStartingGridDialog(QWidget* parent = nullptr);
    ~CStartingGridDialog() override;

    // Before the modal run; neither is owned.
    void SetData(CMain* main, CRMComm* comm);
    void SetRunId(uint32_t runId) override { m_runId = runId; }
    // The clients handed on to the dialogs the editor opens (invert, layout, print).
    void SetDialogArgs(const DialogArgs& args) { m_args = args; }

    int DoModal() override;
    bool IsAgainRequested() const override { return m_wizardRequested; }

    CStartingGridListCtrl& Grid() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    CUTF8ComboBox& HeaderCombo() const;
    CUTF8ComboBox& FooterCombo() const;
    CUTF8ComboBox& DataCombo() const;
    QPushButton& SaveButton() const;
    // Whether the grid has been loaded (the first timer tick).
    bool IsLoaded() const { return m_loaded; }

    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

    // The dialog's save: the grid's changes, then the three settings when they differ from
    // what the dialog showed at the start.
    void SaveSettings();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct Settings {
        std::string header;
        std::string footer;
        int64_t data;
        bool operator==(const Settings&) const = default;
    };

    static unsigned RegisterTemplate();
    void CreateTasks();
    void FillCombos();
    void SetTitle();
    Settings CurrentSettings() const;
    // Enables Save while a save would write something.
    void UpdateSave();
    void InvertTop();
    void GridLayout();
    void Print(const char* templateName);
    void Export();

    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    uint32_t m_runId = DialogArgs::kNoId;
    DialogArgs m_args;
    bool m_wizardRequested = false;
    bool m_loaded = false;
    // The settings as they were shown, or last saved.
    Settings m_shown{{}, {}, -1};
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
};
