/*
 * Offers a new track, a copy of an earlier event's track or an existing track, and acts on the
 * choice when the page is left. The controls are set up once in OnInitDialog, while the list of
 * earlier events is rebuilt at each activation. The box's rows and m_previous keep the same order,
 * so the box's index is used directly as an index into m_previous. A track id that comes back from
 * the track wizard goes into the dialog's event item, where the commit reads it.
 */
#include "console/setup/EventSimpleTrackPage.h"

#include "console/setup/EventWizardDialog.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/ZelPng.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QString>

#include <utility>

namespace {

constexpr char kPreviousBoxClass[] = "CEventPreviousBox";
constexpr int kImageSize = 16;

}  // namespace

// Runs while the base class is being constructed, so it is static and touches no members. The
// combo box's class is registered before the template that names it.
unsigned CEventSimpleTrackPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kPreviousBoxClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8ComboBoxEx(parent);
                                     });
    ZDialogTemplate page = CEventWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kNewId, Kind::kRadioButton, "lgButton_New_Setup_Button", 10, 10, 350, 10),
        At(kNewNoteId, Kind::kStatic, "lgButton_New_Setup_Button_Special", 22, 24, 340, 10),
        At(kPreviousId, Kind::kRadioButton, "lgButton_Previous_Setup_Button", 10, 48, 350, 10),
        {kPreviousBoxId, Kind::kCustom, "", ZDialogTemplate::At(22, 62, 300, 14), 0,
         kPreviousBoxClass},
        At(kExistingId, Kind::kRadioButton, "razavButton_Existing_Track", 10, 90, 350, 10),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CEventSimpleTrackPage::CEventSimpleTrackPage(CRMComm& comm, CEventWizardDialog* wizard,
                                             QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_wizard(wizard) {
    CTracksObserver::Attach(&comm.GetStore());
}

QAbstractButton& CEventSimpleTrackPage::Choice(int id) const {
    // The id must belong to one of the radio buttons, and the controls must exist already: for
    // anything else the cast yields null, and the result is dereferenced at once.
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(id));
}

CUTF8ComboBoxEx& CEventSimpleTrackPage::PreviousBox() const {
    return *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kPreviousBoxId));
}

void CEventSimpleTrackPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    PreviousBox().SetImageList(CZelPng::LoadStrip(kImages, kImageSize, kImageSize));
    // The template's translation takes the console's own keys only.
    Choice(kExistingId)
        .setText(QString::fromStdString(CLanguages::CurrentText("razavButton_Existing_Track")));
    // setChecked does not emit clicked, so the handlers below do not run for this first choice and
    // the box has to be disabled by hand.
    Choice(kNewId).setChecked(true);
    PreviousBox().setEnabled(false);
    connect(&Choice(kNewId), &QAbstractButton::clicked, this,
            [this] { PreviousBox().setEnabled(false); });
    connect(&Choice(kPreviousId), &QAbstractButton::clicked, this,
            [this] { PreviousBox().setEnabled(true); });
}

void CEventSimpleTrackPage::FillPreviousTracks() {
    // Both the list and the box are replaced together; filling one without the other would make
    // OnLeavePage read the wrong row.
    m_previous = PreviousEvents::Build(m_comm);
    CUTF8ComboBoxEx& box = PreviousBox();
    box.clear();
    for (const PreviousEvents::Item& item : m_previous) {
        box.InsertItemUtf8(-1, item.text, item.image, item.indent, item.trackId, !item.header);
    }
    // The first event that may be chosen, so that the box never starts on a header.
    for (size_t i = 0; i < m_previous.size(); ++i) {
        // With a header in row 0 and events in rows 1 and 2, row 1 is selected. When there is no
        // event at all nothing is selected here, and OnLeavePage checks the row again.
        if (!m_previous[i].header) {
            box.setCurrentIndex(static_cast<int>(i));
            break;
        }
    }
}

void CEventSimpleTrackPage::ActivatePage(bool current) {
    if (current) {
        // Rebuilding also resets the selection, so an operator who comes back to the page finds
        // the first event chosen again.
        FillPreviousTracks();
        PreviousBox().setFocus();
    }
}

bool CEventSimpleTrackPage::OnLeavePage() {
    // No track wizard runs for this choice, and the item's track is left as it is.
    if (Choice(kExistingId).isChecked()) {
        return true;
    }
    int32_t source = CEventItem::kNoTrack;
    if (Choice(kPreviousId).isChecked()) {
        const int index = PreviousBox().currentIndex();
        // currentIndex is -1 when nothing is selected. Returning false keeps the operator on the
        // page before any track wizard opens.
        if (index < 0 || static_cast<size_t>(index) >= m_previous.size() ||
            !PreviousEvents::IsChoosable(m_previous[static_cast<size_t>(index)])) {
            return false;
        }
        source = m_previous[static_cast<size_t>(index)].trackId;
    }
    // For a new track the source is still kNoTrack, which asks for a track that is not a copy. The
    // call returns only when the track wizard has finished.
    const int32_t track = m_wizard->RunTrackWizard(source);
    // Stored even when the run was cancelled: if the item held track 7 from an earlier pass, it
    // now holds kNoTrack, and the page stays.
    m_wizard->Item().SetTrack(track);
    return track != CEventItem::kNoTrack;
}

std::string CEventSimpleTrackPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Event_System");
}

std::string CEventSimpleTrackPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Event_System_Special");
}
