/*
 * Runs the event wizard around one CEventItem, which the dialog owns and its pages fill in.
 * AddPages chooses between the details page alone for an edit and four pages for a new event. The
 * track page calls back into RunTrackWizard, whose result is also remembered here, so that
 * OnCancel can name the created track if the wait for the server is given up.
 */
#include "console/setup/EventWizardDialog.h"

#include "console/setup/EventAdvancedTrackPage.h"
#include "console/setup/EventFinishPage.h"
#include "console/setup/EventGeneralPage.h"
#include "console/setup/EventSimpleTrackPage.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Track.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <memory>

CEventWizardDialog::CEventWizardDialog(CWFComm* fileComm, CRMComm& comm, int32_t eventId,
                                       QWidget* parent)
    : CZelWizardDialog(parent), m_fileComm(fileComm), m_comm(comm), m_item(comm, eventId) {
    m_runTrackWizard = [this](int32_t sourceTrackId) {
        // The track wizard's modal result is not used; the track id in its item alone tells
        // whether a track was made.
        CTimelineWizardDialog wizard(m_fileComm, m_comm, false, CTrackConfigurationItem::kNoTrack,
                                     sourceTrackId, this);
        wizard.DoModal();
        return wizard.Item().GetTrack();
    };
}

// The pages go with the frame's window, before the item they point to.
CEventWizardDialog::~CEventWizardDialog() = default;

ZDialogTemplate CEventWizardDialog::PageTemplate(unsigned templateId) {
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    return page;
}

int32_t CEventWizardDialog::RunTrackWizard(int32_t sourceTrackId) {
    const int32_t track = m_runTrackWizard ? m_runTrackWizard(sourceTrackId) : -1;
    // A cancelled run leaves the remembered track alone, so one created in an earlier pass can
    // still be named in OnCancel's report.
    if (track != CEventItem::kNoTrack) {
        m_createdTrack = track;
    }
    return track;
}

void CEventWizardDialog::AddPages() {
    const bool edit = !m_item.IsNewEvent();
    SetWindowTextUtf8(
        CLanguages::CurrentText(edit ? "lgLabel_Event_Edit_General" : "lgTitle_Event_Wizard"));
    HeaderPicture().SetPngImage(edit ? kEditPicture : kNewPicture);
    AddPage(std::make_unique<CEventGeneralPage>(&m_item));
    // An edit gets no track pages, which matches the commit: it sets a track id only on a new
    // event.
    if (edit) {
        return;
    }
    AddPage(std::make_unique<CEventSimpleTrackPage>(m_comm, this));
    AddPage(std::make_unique<CEventAdvancedTrackPage>(m_comm, &m_item));
    AddPage(std::make_unique<CEventFinishPage>(&m_item));
}

void CEventWizardDialog::OnCancel() {
    CZelWizardPageCallback* page = GetPage(static_cast<size_t>(GetCurrentIndex()));
    if (page != nullptr && !page->CanCancel()) {
        return;  // Escape while the server still has time to confirm the event
    }
    if (m_item.IsWaiting()) {
        // If no track was created, or the store no longer holds it, the name is empty and the
        // report leaves out the paragraph about the track.
        const CTrack* track = m_createdTrack != CEventItem::kNoTrack
                                  ? m_comm.FindTrack(static_cast<uint32_t>(m_createdTrack))
                                  : nullptr;
        // The wait is given up before the message is shown, so a confirmation that arrives while
        // the box is open no longer changes the outcome being reported.
        const std::string report = m_item.CancelWait(track != nullptr ? track->GetName() : "");
        ZServices::MessageBox().Show(this, report,
                                     CLanguages::CurrentText("lgTitle_Records_Not_Created"),
                                     MB_OK | MB_ICONWARNING);
    }
    CZelWizardDialog::OnCancel();
}
