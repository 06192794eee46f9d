/*
 * Keeps the list of operator dialogs and forwards runs, keys and flags to it, while single
 * requests go to the one dialog, view or editor that handles them. A dialog is found by its class
 * through FindComponent, the passing list through the frame, and the console's editors through
 * CDialogLib. Each of these targets may be absent, and the request then does nothing or takes the
 * fallback its method names. The open run, set by SetRun, is shared by the editors, which pass on
 * its id rather than the object.
 */
#include "console/timing/TimingManager.h"

#include "console/app/DialogLib.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/FinishPhotosDialog.h"
#include "console/timing/FlagTimeDialog.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/LineupDialog.h"
#include "console/timing/PassingDialog.h"
#include "console/timing/PassingPhotosDialog.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingComponent.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/UnrelatedDialog.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CMCommInterface.h"
#include "core/model/Run.h"

#include <any>

// Without a server connection the oval mode is off.
CTimingManager::CTimingManager(CMain* module, CRMComm* comm, CFrameLibraryPage* page)
    : m_module(module), m_comm(comm), m_page(page) {
    m_oval = comm != nullptr && comm->GetSettingInt64(kOvalSetting) == 1;
}

// Components go in list order.
CTimingManager::~CTimingManager() {
    // The language does not promise the order in which a vector destroys its elements, so the loop
    // settles it: the component added first goes first.
    for (std::unique_ptr<CTimingComponent>& component : m_components) {
        component.reset();
    }
}

void CTimingManager::AddComponent(std::unique_ptr<CTimingComponent> component) {
    // Init runs before the component joins the list, so a search by class during Init does not
    // find it yet. A run that is already open is not handed over here; the component gets one at
    // the next SetRun.
    component->Init(m_module, m_comm, this, m_page);
    m_components.push_back(std::move(component));
}

void CTimingManager::SetRun(CRun* run) {
    // Stored before the loop, so that a component asking GetRun from within its own SetRun sees
    // the new run.
    m_run = run;
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        component->SetRun(run);
    }
}

// Since m_run stays set, the run checks in EditRun, AddPenalty and the others still pass
// afterwards. The run object must therefore stay alive until SetRun replaces it, with null if
// there is no other.
void CTimingManager::ClearRun() {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        component->ClearRun();
    }
}

void CTimingManager::SendKeyCommand(uint32_t key, int64_t timeUs) {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        component->OnKeyCommand(key, timeUs);
    }
}

void CTimingManager::AddFlag(uint8_t colour, uint8_t kind) {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        component->OnFlagCommand(colour, kind);
    }
}

void CTimingManager::ShowLineup() {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        if (auto* lineup = dynamic_cast<CLineupDialog*>(component.get())) {
            lineup->ShowLapMode();
        }
    }
}

void CTimingManager::EditFlag(const CRMLapViewRow& row) {
    if (m_run == nullptr || m_comm == nullptr) {
        return;
    }
    // This dialog lives on the stack for the length of the modal call and never enters the list,
    // so it is given its references by hand, as AddComponent does for the others. Runs, keys and
    // flags sent to the components do not reach it.
    CFlagTimeDialog dialog(m_run, row, m_frame);
    dialog.Init(m_module, m_comm, this, m_page);
    dialog.DoModal();
}

void CTimingManager::SelectPassing(uint32_t passingId) {
    if (m_frame != nullptr) {
        m_frame->GetPassingView().GetList().SelectPassing(passingId);
    }
}

void CTimingManager::ShowPassingListMenu() {
    if (m_frame != nullptr) {
        m_frame->GetPassingView().GetList().ShowContextMenuAtCursor();
    }
}

void CTimingManager::AssignPassing(const CRMLapViewRow& row) {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        if (auto* dialog = dynamic_cast<CAssignPassingDialog*>(component.get())) {
            dialog->AddPassing(row);
            return;
        }
    }
    // A window without the assignment dialog shows the passing in the list.
    SelectPassing(row.GetId());
}

// Walks the list until a cast succeeds, so a class derived from the wanted one matches too and the
// earliest added wins. The template is defined in this source file, so it can only be instantiated
// here.
template <typename Component>
Component* CTimingManager::FindComponent() const {
    for (const std::unique_ptr<CTimingComponent>& component : m_components) {
        if (auto* found = dynamic_cast<Component*>(component.get())) {
            return found;
        }
    }
    return nullptr;
}

void CTimingManager::ShowPassingInfo(uint32_t passingId, bool show) {
    // The details are loaded even when the window is not to be shown. Without a details dialog the
    // passing is still selected in the list.
    if (auto* details = FindComponent<CPassingDialog>()) {
        details->ShowPassing(passingId);
        if (show) {
            details->show();
            details->raise();
        }
    }
    SelectPassing(passingId);
}

void CTimingManager::ShowPassingPhoto(const CRMLapViewRow& row) {
    const uint32_t id = row.GetId();
    SelectPassing(id);
    // The client may exist while its server is not connected; both cases lead to the passing's
    // information.
    if (m_camera == nullptr || !m_camera->IsConnected()) {
        // Without a camera the passing's information stands in for its photo.
        ShowPassingInfo(id, false);
        return;
    }
    // Both windows share this base, so the steps after the choice are the same. If the chosen
    // window is not among the components nothing is shown; the other does not stand in for it.
    CCameraPhotoDialog* photos = nullptr;
    if (FinishPhotosModel::IsFinishPassing(row.GetFlags())) {
        photos = FindComponent<CFinishPhotosDialog>();
    } else {
        photos = FindComponent<CPassingPhotosDialog>();
    }
    if (photos != nullptr) {
        photos->ShowPassing(id);
        photos->show();
        photos->raise();
    }
}

void CTimingManager::ShowFinishPhotos() {
    // Only the presence of a camera client counts here, not its connection as in ShowPassingPhoto,
    // so the window also opens while the server is away.
    if (auto* photos = FindComponent<CFinishPhotosDialog>(); photos != nullptr && m_camera) {
        photos->show();
        photos->raise();
    }
}

void CTimingManager::ShowPassingPhotos() {
    if (auto* photos = FindComponent<CPassingPhotosDialog>(); photos != nullptr && m_camera) {
        photos->show();
        photos->raise();
    }
}

void CTimingManager::NewCompetitor() {
    if (CDialogLib* lib = CDialogLib::Get(); lib != nullptr && m_run != nullptr) {
        lib->NewCompetitorInRun(m_run->GetId(), std::string());
    }
}

void CTimingManager::EditRun() {
    if (CDialogLib* lib = CDialogLib::Get(); lib != nullptr && m_run != nullptr) {
        lib->EditRun(m_run->GetId());
    }
}

void CTimingManager::ShowAnnouncements() {
    if (CDialogLib* lib = CDialogLib::Get(); lib != nullptr && m_run != nullptr) {
        lib->ShowAnnouncementsDialog(m_run->GetId());
    }
}

void CTimingManager::AddPenalty(uint32_t competitorId) {
    if (CDialogLib* lib = CDialogLib::Get(); lib != nullptr && m_run != nullptr) {
        lib->PreparePenaltyDialog(m_run->GetId(), competitorId, true);
    }
}

void CTimingManager::AddTotalTimePenalty(const std::vector<uint32_t>& competitorIds) {
    if (CDialogLib* lib = CDialogLib::Get(); lib != nullptr && m_run != nullptr) {
        lib->ShowTotalTimePenaltyDialog(m_run->GetId(), competitorIds);
    }
}

// Needs no open run, unlike the editors above.
void CTimingManager::ShowCompetitorDialog() {
    if (CDialogLib* lib = CDialogLib::Get()) {
        lib->ShowCompetitorDialog();
    }
}

void CTimingManager::EditCompetitor(const CBaseCompetitor& competitor, bool show) {
    if (m_run == nullptr) {
        return;
    }
    // The registration alone decides. A registered competitor never falls through to the
    // transponder dialog, even when there is no dialog helper to edit it.
    if (!competitor.GetRegistration().empty()) {
        if (CDialogLib* lib = CDialogLib::Get()) {
            lib->EditCompetitorInRun(m_run->GetId(), competitor.GetId(), show);
        }
        return;
    }
    // The check also guards the access to the first transponder. A competitor with neither
    // registration nor transponder is left alone.
    if (!competitor.GetTransponders().empty()) {
        ShowUnrelatedTransponder(competitor.GetTransponderAt(0));
    }
}

CUnrelatedDialog* CTimingManager::GetUnrelatedDialog() const {
    return FindComponent<CUnrelatedDialog>();
}

void CTimingManager::ShowUnrelatedTransponder(uint32_t transponder) {
    if (CUnrelatedDialog* dialog = GetUnrelatedDialog()) {
        dialog->ShowUnrelatedTransponder(transponder);
    }
}

void CTimingManager::ShowPassingsOf(const std::vector<uint32_t>& competitorIds) {
    if (m_frame != nullptr) {
        m_frame->GetPassingView().ShowPassingsOf(competitorIds);
    }
}

void CTimingManager::PrintTemplate(const CParameters& parameters) {
    if (CDialogLib* lib = CDialogLib::Get()) {
        lib->PrintTemplate(parameters, std::string(), std::any());
    }
}

void CTimingManager::ShowDesignerPreview(const CParameters& parameters) {
    if (CDialogLib* lib = CDialogLib::Get()) {
        lib->ShowDesignerPreview(parameters);
    }
}

// Without a server connection the entry is dropped.
void CTimingManager::WriteLog(const std::string& category, const std::string& text, uint8_t level,
                              uint32_t id) {
    if (m_comm != nullptr) {
        m_comm->WriteLog(category, text, level, id);
    }
}
