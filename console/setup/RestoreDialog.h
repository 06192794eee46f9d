#pragma once

#include "console/setup/RestorePassingsModel.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <functional>

class CBaseModule;
class CDMComm;
class CRMComm;
class CRestorePassingsListCtrl;
class CUTF8ComboBox;
class QTimer;

// "Restore Passings": the passings the server held back while this console was cut off, those of
// the chosen period it does not know yet; the chosen ones are released into the active run. It
// shows itself five seconds after held-back passings arrive, without taking the keyboard from
// the operator's work. The rules are RestorePassingsModel's. Modeless; created hidden with the
// Setup tab. User interface thread.
class CRestoreDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 13650;
    static constexpr int kPictureId = 13663;
    static constexpr int kTitleId = 13661;
    static constexpr int kInfoId = 13659;
    static constexpr int kPeriodLabelId = 13664;
    static constexpr int kPeriodId = 13644;
    static constexpr int kListId = 13665;
    static constexpr int kSelectAllId = 13666;
    static constexpr int kDeselectAllId = 13658;
    static constexpr int kHelpId = 13660;
    static constexpr int kHeaderPicture = 13653;

    // None is owned; all outlive the dialog. The main module writes the log lines; the data
    // store's passings are the ones this console knows.
    CRestoreDialog(CBaseModule* main, CDMComm& decoders, CRMComm& store, QWidget* parent = nullptr);
    ~CRestoreDialog() override;

    CRestorePassingsListCtrl& List() const;
    const RestorePassingsModel& Model() const { return m_model; }
    // The clock the period is measured from; the process clock by default.
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    // Refreshes, shows the dialog and selects every row.
    void ShowRestore();
    // Whether the dialog waits to show itself.
    bool IsAutoShowPending() const;
    // The auto-show timer's work.
    void OnAutoShow();

    bool OnCommand(uint32_t id) override;

    // CDMCommObserver
    void OnHistoricalPassings() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void Refresh();
    void UpdateRestoreButton();
    void WriteLog(const std::string& line);

    CBaseModule* m_main;
    CDMComm& m_decoders;
    CRMComm& m_store;
    RestorePassingsModel m_model;
    std::function<int64_t()> m_clock;
    QTimer* m_autoShow = nullptr;
};
