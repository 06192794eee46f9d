/*
 * Builds the dialog's template in code and wires its buttons and list to one command handler.
 * Button clicks and a double click in the list both arrive in OnCommand, which works through the
 * list's model, the configuration item or the wizard runner. The model also decides whether Edit
 * and Delete are enabled, which is refreshed on each selection change and after a deletion. The
 * dialogs for setup and wizard are opened through two replaceable functions, so the command code
 * does not depend on them.
 */
#include "console/setup/TracksDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackListCtrl.h"
#include "console/setup/TrackSetupDialog.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QAbstractItemView>

namespace {

using Kind = ZDialogTemplate::Kind;
// Ties the list control in the template to the factory registered for it, so both places have to
// use this same name.
constexpr char kListClass[] = "CTrackListCtrl";
constexpr int kWidth = 470;
constexpr int kHeight = 230;
// The button column starts at 470 - 96 = 374 and ends at 464, which leaves 6 units to the right
// edge.
constexpr int kButtonLeft = kWidth - 96;
constexpr int kButtonWidth = 90;

constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

// Runs as the argument of the base class constructor, so the control class and the template are
// registered before the base receives the id. No member exists at that point, hence static.
unsigned CTracksDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CTrackListCtrl(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_System_Setup_Manager",
                                   kWidth, kHeight, kPictureId, kTitleId, kNoteId);
    // One button: Close.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDOK,
                                          ZDialogTemplate::At(kWidth - 60, kHeight - 20, 54, 14));
    // The shared template gives the band its common id. It is renamed here because OnInitDialog
    // addresses the band by this dialog's own kBandId.
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == HeaderDialogTemplate::kBandId) {
            control.id = kBandId;
        }
    }
    // The list spans 374 - 12 = 362 units from 6 to 368, which keeps a gap of 6 before the
    // buttons. Its height is 230 - 70 = 160.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(6, 42, kButtonLeft - 12, kHeight - 70),
             0, kListClass},
            At(kAddId, Kind::kButton, "lgButton_Add_a_Track", kButtonLeft, 42, kButtonWidth, 14),
            At(kAddFromFileId, Kind::kButton, "lgButton_Add_Track_XML", kButtonLeft, 60,
               kButtonWidth, 14),
            At(kEditId, Kind::kButton, "lgButton_Edit_a_Track", kButtonLeft, 84, kButtonWidth, 14),
            At(kDeleteId, Kind::kButton, "lgButton_Delete_Track", kButtonLeft, 102, kButtonWidth,
               14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTracksDialog::CTracksDialog(CRMComm& comm, CWFComm* fileComm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_fileComm(fileComm),
      m_item(std::make_unique<CTrackConfigurationItem>(comm, nullptr)) {
    // In edit mode, with no file server of its own: it loads no configurations.
    m_item->SetEditSettings(true);
    // The track is looked up by its id when the runner is called, so the setup dialog gets what
    // the comm holds at that moment.
    m_runSetup = [this](uint32_t trackId, bool readOnly) {
        CTrackSetupDialog setup(m_comm, m_fileComm, m_comm.FindTrack(trackId), readOnly, this);
        setup.DoModal();
    };
    m_runWizard = [this] {
        CTimelineWizardDialog wizard(m_fileComm, m_comm, false, CTrackConfigurationItem::kNoTrack,
                                     CTrackConfigurationItem::kNoTrack, this);
        wizard.DoModal();
    };
}

CTracksDialog::~CTracksDialog() = default;

// Requires that the dialog's controls exist and that the list came from the registered factory,
// since the result of the cast is dereferenced.
CTrackListCtrl& CTracksDialog::List() const {
    return *dynamic_cast<CTrackListCtrl*>(GetDlgItem(kListId));
}

void CTracksDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kBandId, kPictureId, kHeaderPicture, kTitleId,
                                 CLanguages::CurrentText("lgTitle_System_Setup_Manager"), kNoteId,
                                 CLanguages::CurrentText("lgLabel_System_Setup_Manager_Note"));
    for (int id : {kAddId, kAddFromFileId, kEditId, kDeleteId}) {
        // The id is captured by value, because the loop variable is gone by the time a button is
        // clicked.
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { OnCommand(static_cast<uint32_t>(id)); });
        }
    }
    CTrackListCtrl& list = List();
    list.Init(m_comm);
    // The handler is set before the list is filled. The UpdateButtons call at the end gives the
    // buttons their first state even if filling reports no selection.
    list.SetSelectionHandler([this] { UpdateButtons(); });
    // A double click takes the same path as the Edit button but does not depend on that button
    // being enabled.
    connect(&list, &QAbstractItemView::doubleClicked, this, [this] { OnCommand(kEditId); });
    list.AttachAndFill();
    UpdateButtons();
}

// Without a model nothing counts as selected, so both buttons are disabled.
void CTracksDialog::UpdateButtons() {
    const bool selected = List().Model() != nullptr && List().Model()->CanEditOrDelete();
    for (int id : {kEditId, kDeleteId}) {
        if (QWidget* button = GetDlgItem(id)) {
            button->setEnabled(selected);
        }
    }
}

bool CTracksDialog::OnCommand(uint32_t id) {
    TrackListModel* model = List().Model();
    switch (id) {
        case kAddId:
            // SetWizardRunner accepts an empty function, and calling one would throw.
            if (m_runWizard) {
                m_runWizard();
            }
            return true;
        case kAddFromFileId:
            m_item->CreateTrackFromFile();
            return true;
        case kEditId:
            if (model != nullptr) {
                model->EditSelected(m_runSetup);
            }
            return true;
        case kDeleteId:
            if (model != nullptr) {
                model->DeleteSelected();
                // The deleted track was the selected one, so Edit and Delete have to be judged
                // again.
                UpdateButtons();
            }
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}
