/*
 * Shows a track's general and photocell settings and, when the page is left, writes them to the
 * CTrackConfigurationItem. The controls are filled once, in OnInitDialog, from the item's own
 * track, else its source track, else the default track. What is typed stays in the controls until
 * OnLeavePage, which in the edit-settings mode also has the item apply the settings. The direction
 * alone follows the item in between, through the callback that the page registers.
 */
#include "console/setup/TimelineTrackPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTrack.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// A whole number typed into an edit; negative ones count as 0.
int32_t WholeNumber(const std::string& text) {
    // An empty text converts to 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value < 0 ? 0 : static_cast<int32_t>(value);
}

}  // namespace

// Called for the base class's constructor argument, before the page's members exist, so it is
// static. The ids given here are what the accessors look up, and the kinds must fit the classes
// they cast to.
unsigned CTimelineTrackPage::RegisterTemplate() {
    ZDialogTemplate page = CTimelineWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_General", 5, 2, 360, 100),
        At(-1, Kind::kStatic, "lgLabel_Name:", 15, 18, 70, 10),
        At(kNameId, Kind::kEdit, "", 90, 16, 180, 13),
        At(-1, Kind::kStatic, "lgLabel_Venue:", 15, 36, 70, 10),
        At(kVenueId, Kind::kEdit, "", 90, 34, 60, 13),
        At(-1, Kind::kStatic, "lgLabel_Length:", 15, 54, 70, 10),
        At(kLengthId, Kind::kEdit, "", 90, 52, 60, 13),
        At(kUnitsId, Kind::kComboBox, "", 155, 52, 55, 13),
        At(kNoteId, Kind::kStatic, "lgLabel_RequiredForDisplayingTheSpeed", 90, 69, 260, 10),
        At(kDirectionId, Kind::kCheckBox, "lgButton_Direction_Clock_Wise", 15, 84, 200, 10),
        At(-1, Kind::kGroupBox, "lgHeader_Photocell", 5, 108, 360, 80),
        At(kPhotocellsId, Kind::kCheckBox, "lgButton_UsePhotoCells", 15, 122, 200, 10),
        At(-1, Kind::kStatic, "lgHeader_Photo_TimeOut:", 15, 140, 150, 10),
        At(kTimeoutId, Kind::kEdit, "", 170, 138, 40, 13),
        At(kDefaultId, Kind::kButton, "lgButton_Default", 220, 138, 55, 14),
        At(-1, Kind::kStatic, "lgHeader_Photo_Sep:", 15, 158, 150, 10),
        At(kSeparationId, Kind::kEdit, "", 170, 156, 40, 13),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CTimelineTrackPage::CTimelineTrackPage(CRMComm& comm, CTrackConfigurationItem* item,
                                       QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_item(item) {
    // The item holds this pointer until the destructor removes it, so the item must outlive the
    // page.
    m_item->AddCallback(this);
}

CTimelineTrackPage::~CTimelineTrackPage() {
    m_item->RemoveCallback(this);
}

// As with the accessors below, valid only once the dialog's controls have been created, since the
// cast's result is dereferenced.
CUTF8Edit& CTimelineTrackPage::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8Edit& CTimelineTrackPage::VenueEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kVenueId));
}

CUTF8Edit& CTimelineTrackPage::LengthEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kLengthId));
}

CUTF8ComboBox& CTimelineTrackPage::UnitsBox() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kUnitsId));
}

QCheckBox& CTimelineTrackPage::PhotocellsBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kPhotocellsId));
}

CUTF8Edit& CTimelineTrackPage::TimeoutEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kTimeoutId));
}

CUTF8Edit& CTimelineTrackPage::SeparationEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kSeparationId));
}

QCheckBox& CTimelineTrackPage::DirectionBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kDirectionId));
}

void CTimelineTrackPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    UnitsBox().AddStringUtf8(Text("lgCombo_Km"));
    UnitsBox().AddStringUtf8(Text("lgCombo_Miles"));
    NameEdit().setMaxLength(kNameLimit);
    LengthEdit().setMaxLength(kLengthLimit);
    VenueEdit().setMaxLength(kVenueLimit);
    SeparationEdit().setMaxLength(kSeparationLimit);
    TimeoutEdit().setMaxLength(kTimeoutLimit);
    // Both patterns accept an empty text, which OnLeavePage reads as 0, and neither accepts a
    // minus sign.
    const QRegularExpression decimal(QStringLiteral("[0-9]*\\.?[0-9]*"));
    LengthEdit().setValidator(new QRegularExpressionValidator(decimal, &LengthEdit()));
    const QRegularExpression whole(QStringLiteral("[0-9]*"));
    SeparationEdit().setValidator(new QRegularExpressionValidator(whole, &SeparationEdit()));
    TimeoutEdit().setValidator(new QRegularExpressionValidator(whole, &TimeoutEdit()));
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kNoteId), &CZelStyleTable::GetBoldFont);
    // Hidden but still in use: OnConfigurationsChanged sets the box and OnLeavePage reads the
    // direction back from it.
    DirectionBox().hide();
    connect(&PhotocellsBox(), &QAbstractButton::toggled, this, [this] { EnablePhotocells(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kDefaultId)), &QAbstractButton::clicked, this,
            [this] { OnDefault(); });
    // Comes after the unit strings are added, because setCurrentIndex cannot choose an entry that
    // is not there yet.
    FillFromTrack();
    OnConfigurationsChanged();
}

// Two pointers are kept apart: found is a real track, whose name, venue and photocell values may
// be shown, while shown may be the default track, which lends a new track only its length and
// unit.
void CTimelineTrackPage::FillFromTrack() {
    CTrack* found = m_item->GetTrack() != CTrackConfigurationItem::kNoTrack
                        ? m_comm.FindTrack(static_cast<uint32_t>(m_item->GetTrack()))
                        : nullptr;
    // Also reached when the item names a track that the store does not find. The comparison with
    // kNoTrack keeps that marker from being looked up as an id.
    if (found == nullptr && m_item->GetSourceTrack() != CTrackConfigurationItem::kNoTrack) {
        found = m_comm.FindTrack(static_cast<uint32_t>(m_item->GetSourceTrack()));
    }
    const CTrack* shown = found != nullptr ? found : m_comm.GetDefaultTrack();
    if (shown == nullptr) {
        return;
    }
    NameEdit().SetWindowTextUtf8(found != nullptr ? found->GetName() : Text("lgLabel_New_Track"));
    VenueEdit().SetWindowTextUtf8(found != nullptr ? found->GetVenue() : std::string());
    char length[64];
    std::snprintf(length, sizeof length, "%0.5lf", shown->GetLength());
    LengthEdit().SetWindowTextUtf8(length);
    UnitsBox().setCurrentIndex((shown->GetFlags() & CBaseTrack::kMiles) != 0 ? 1 : 0);
    const uint32_t separation =
        found != nullptr ? found->GetPhotocellSeparation() : kDefaultSeparation;
    // A timeout of 0 means that photocells are not used. The box is then unchecked and the edit
    // offers kDefaultTimeout, so checking the box starts from the default instead of 0.
    const uint32_t timeout = found != nullptr ? found->GetPhotocellTimeout() : 0;
    SeparationEdit().SetWindowTextUtf8(std::to_string(separation));
    TimeoutEdit().SetWindowTextUtf8(std::to_string(timeout != 0 ? timeout : kDefaultTimeout));
    PhotocellsBox().setChecked(timeout != 0);
    // toggled fires only when the state changes, so a box that was unchecked and stays so needs
    // this call to have its edits disabled.
    EnablePhotocells();
}

// Disabled edits keep their text, so unchecking the box and checking it again loses nothing typed.
void CTimelineTrackPage::EnablePhotocells() {
    const bool used = PhotocellsBox().isChecked();
    for (const int id : {kTimeoutId, kSeparationId, kDefaultId}) {
        GetDlgItem(id)->setEnabled(used);
    }
}

// Changes the two edits only; the item gets the values when the page is left.
void CTimelineTrackPage::OnDefault() {
    TimeoutEdit().SetWindowTextUtf8(std::to_string(kDefaultTimeout));
    SeparationEdit().SetWindowTextUtf8(std::to_string(kDefaultSeparation));
}

void CTimelineTrackPage::OnConfigurationsChanged() {
    // The item can call as soon as the constructor has registered the page, when the control may
    // not exist yet. OnInitDialog calls this again once it does.
    if (GetDlgItem(kDirectionId) != nullptr) {
        DirectionBox().setChecked(m_item->GetDirection() == TrackWizardModel::kClockwise);
    }
}

void CTimelineTrackPage::ActivatePage(bool current) {
    if (current) {
        // With the whole name selected, typing replaces it, which suits the "new track" text.
        NameEdit().selectAll();
        NameEdit().setFocus();
    }
}

// The name alone decides; an empty length or venue does not hold the operator back.
bool CTimelineTrackPage::CanGoNext() {
    return TrackWizardModel::IsTrackPageComplete(NameEdit().GetWindowTextUtf8());
}

bool CTimelineTrackPage::OnLeavePage() {
    // Checked before the first setter, so an incomplete page leaves the item unchanged.
    if (!CanGoNext()) {
        return false;
    }
    m_item->SetName(NameEdit().GetWindowTextUtf8());
    m_item->SetVenue(VenueEdit().GetWindowTextUtf8());
    // As typed, in the chosen unit.
    m_item->SetLength(std::strtod(LengthEdit().GetWindowTextUtf8().c_str(), nullptr));
    // Read by text, whereas FillFromTrack chooses by index; both depend on the strings that
    // OnInitDialog added, kilometres at 0 and miles at 1.
    m_item->SetMiles(UnitsBox().currentText().toStdString() == Text("lgCombo_Miles"));
    // The separation is stored even with photocells off, since the timeout alone tells whether
    // they are used: with 50 typed and the box unchecked, the item gets a timeout of 0.
    m_item->SetPhotocellSeparation(WholeNumber(SeparationEdit().GetWindowTextUtf8()));
    m_item->SetPhotocellTimeout(
        PhotocellsBox().isChecked() ? WholeNumber(TimeoutEdit().GetWindowTextUtf8()) : 0);
    m_item->SetDirection(DirectionBox().isChecked() ? TrackWizardModel::kClockwise
                                                    : TrackWizardModel::kCounterClockwise);
    // The cast gives null when the page is not in this wizard; the values are then stored in the
    // item without being applied here. Applying has to follow the setters above, or the item would
    // still hold its earlier values.
    const auto* wizard = dynamic_cast<CTimelineWizardDialog*>(GetWizard());
    if (wizard != nullptr && wizard->Mode() == TrackWizardModel::Mode::kEditSettings) {
        m_item->ApplyTrackSettings();
    }
    return true;
}

std::string CTimelineTrackPage::GetTitle() {
    return Text("lgLabel_Track_Edit_General");
}

std::string CTimelineTrackPage::GetSubtitle() {
    return Text("lgLabel_Track_General_Special");
}
