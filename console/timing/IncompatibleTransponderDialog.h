#pragma once

#include "console/app/IFramePane.h"
#include "console/timing/IncompatibleList.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMCommObserver.h"
#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <vector>

class CBaseModule;
class CDMComm;
class CRMComm;
class CZelListCtrl;
class QCheckBox;

// The incompatible transponder window of the timing tab: every transponder the appliance reports
// as incompatible with the sport, newest on top, with the running run's competitor that carries
// it. A report pops the window up while a run is running, unless the operator ticked "don't show
// again", which lasts until the running run changes. The timing page makes it hidden, shows and
// hides it. Its rules are IncompatibleList's. User interface thread.
class CIncompatibleTransponderDialog : public CZelDialog,
                                       public IFramePane,
                                       public CRMCommObserver,
                                       public CDMCommObserver {
public:
    static constexpr unsigned kTemplate = 14688;
    static constexpr int kPictureId = 14730;
    static constexpr int kPicture = 14708;
    static constexpr int kTitleId = 14723;
    static constexpr int kSubtitleId = 14729;
    static constexpr int kListId = 14727;
    static constexpr int kHideId = 14724;
    static constexpr int kClearId = 14721;
    static constexpr int kCloseId = 14704;
    static constexpr uint32_t kExportCommand = 40000;
    static constexpr uint32_t kPrintCommand = 40001;
    static constexpr const char* kLayout = "IncompatibleTransponders";
    static constexpr const char* kPlacement = "IncompatibleTransponderScreen";

    // Any pointer may be null; the module names the exported page.
    CIncompatibleTransponderDialog(CBaseModule* module, CDMComm* decoders, CRMComm* comm,
                                   QWidget* parent);
    ~CIncompatibleTransponderDialog() override;

    static unsigned RegisterTemplate();

    QWidget& GetWindow() override { return *this; }

    void OnIncompatibleTransponders(const std::vector<uint32_t>& transponders) override;
    void OnCurrentRun(CRun* run) override;
    void AddTransponders(const std::vector<uint32_t>& codes);
    // The commands of the list's menu (export, print).
    void RunMenuCommand(uint32_t command);

    const IncompatibleList& Model() const { return m_model; }
    CZelListCtrl& List() const;
    QCheckBox& HideBox() const;

protected:
    void OnInitDialog() override;
    void OnOK() override { hide(); }
    void OnCancel() override { hide(); }

private:
    void Refresh();
    void ShowMenu(const QPoint& at);

    CBaseModule* m_module;
    CDMComm* m_decoders;
    CRMComm* m_comm;
    IncompatibleList m_model;
    bool m_started = false;
};
