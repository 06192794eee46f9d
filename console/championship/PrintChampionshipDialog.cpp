/*
 * Lets the operator tick championships, a layout and an orientation, and sends the ticked ones to
 * a report builder. The constructor registers the dialog template before the base class uses it.
 * The setters have to run before the dialog opens, because OnInitDialog reads their pointers to
 * preset the radios and fill the list. The choices then live in the controls until OnOK reads them
 * back. Of these choices only the orientation outlasts the dialog, through the profile, and both
 * OnOK and OnCancel store it.
 */
#include "console/championship/PrintChampionshipDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipCheckList.h"
#include "console/championship/ChampionshipReportBuilder.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {

// OnInitDialog reads and StoreOrientation writes under these names; if the two differed, the
// stored choice would not be found again.
constexpr const char* kProfileSection = "championship";
constexpr const char* kProfileLandscape = "landscape";

}  // namespace

// Has to be static, since it runs in the constructor's initializer list before the base class
// exists. It runs again for each dialog made, with the same template and id.
unsigned CPrintChampionshipDialog::RegisterTemplate() {
    // The template names the list control by its class name, so that class has to be known before
    // a dialog is built from it.
    CChampionshipCheckList::Register();
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Print_Championship";
    dialog.rect = ZDialogTemplate::At(0, 0, 320, 402);
    // Controls with id -1 are not looked up by the code. The layout box spans 260 to 315 and its
    // last radio ends at 311; a fourth radio 13 lower would end at 324, inside the orientation box
    // that starts at 321.
    dialog.controls = {
        {kBandId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 320, 35)},
        {kIconId, Kind::kCustom, "", ZDialogTemplate::At(2, 2, 35, 30), 0, "CZelStatic"},
        {kTitleId, Kind::kStatic, "lgLabel_Print_Championship_Info",
         ZDialogTemplate::At(42, 5, 191, 8)},
        {kSubtitleId, Kind::kStatic, "lgLabel_Print_Championship_Info_Special",
         ZDialogTemplate::At(45, 15, 226, 8)},
        {-1, Kind::kGroupBox, "lgLabel_Select_Championships",
         ZDialogTemplate::At(10, 40, 300, 215)},
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(20, 55, 280, 190), 0,
         CChampionshipCheckList::kClassName},
        {-1, Kind::kGroupBox, "lgLabel_Select_Layout", ZDialogTemplate::At(10, 260, 300, 55)},
        {kEventTotalsId, Kind::kRadioButton, "lgCombo_EventTotals",
         ZDialogTemplate::At(20, 275, 270, 10)},
        {kRunTotalsId, Kind::kRadioButton, "lgCombo_RunTotals",
         ZDialogTemplate::At(20, 288, 275, 10)},
        {kEventRunTotalsId, Kind::kRadioButton, "lgCombo_EventRunTotals",
         ZDialogTemplate::At(20, 301, 275, 10)},
        {-1, Kind::kGroupBox, "lgLabel_Orientation", ZDialogTemplate::At(10, 321, 300, 40)},
        {kPortraitId, Kind::kRadioButton, "lgLabel_Portrait", ZDialogTemplate::At(20, 341, 65, 10)},
        {kLandscapeId, Kind::kRadioButton, "lgLabel_Landscape",
         ZDialogTemplate::At(110, 341, 78, 10)},
        {IDOK, Kind::kDefaultButton, "lgButton_Print", ZDialogTemplate::At(185, 381, 60, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(250, 381, 60, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CPrintChampionshipDialog::CPrintChampionshipDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

void CPrintChampionshipDialog::SetContext(CRMComm* comm, CChampionshipList* list) {
    m_comm = comm;
    m_list = list;
}

void CPrintChampionshipDialog::SetChampionship(Championship::CChampionship* championship) {
    m_championship = championship;
}

CChampionshipCheckList& CPrintChampionshipDialog::List() const {
    return *dynamic_cast<CChampionshipCheckList*>(GetDlgItem(kListId));
}

QRadioButton& CPrintChampionshipDialog::Radio(int id) const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(id));
}

// The radios' button group allows one tick at most, so the order of these tests does not matter.
int32_t CPrintChampionshipDialog::GetLayoutCode() const {
    using Builder = Championship::CChampionshipReportBuilder;
    if (Radio(kEventRunTotalsId).isChecked()) {
        return Builder::kLayoutBoth;
    }
    if (Radio(kRunTotalsId).isChecked()) {
        return Builder::kLayoutRuns;
    }
    if (Radio(kEventTotalsId).isChecked()) {
        return Builder::kLayoutEvents;
    }
    return Builder::kLayoutNone;
}

void CPrintChampionshipDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(
        *this, kBandId, kIconId, kIconPicture, kTitleId,
        CLanguages::CurrentText("lgLabel_Print_Championship_Info"), kSubtitleId,
        CLanguages::CurrentText("lgLabel_Print_Championship_Info_Special"));
    // The layout and the orientation are two choices, each exclusive on its own.
    auto* layouts = new QButtonGroup(this);
    // Qt makes radio buttons with the same parent exclude each other, so without the groups
    // ticking an orientation would clear the layout. They are made before the first setChecked for
    // the same reason.
    for (const int id : {kEventTotalsId, kRunTotalsId, kEventRunTotalsId}) {
        layouts->addButton(&Radio(id));
    }
    auto* orientations = new QButtonGroup(this);
    orientations->addButton(&Radio(kPortraitId));
    orientations->addButton(&Radio(kLandscapeId));

    // Without a championship, or with a view mode that matches none of the three layouts, no
    // layout radio is ticked and GetLayoutCode returns kLayoutNone until the operator picks one.
    if (m_championship != nullptr) {
        switch (Championship::CChampionshipReportBuilder::LayoutOfViewMode(
            m_championship->GetViewMode())) {
            case Championship::CChampionshipReportBuilder::kLayoutEvents:
                Radio(kEventTotalsId).setChecked(true);
                break;
            case Championship::CChampionshipReportBuilder::kLayoutRuns:
                Radio(kRunTotalsId).setChecked(true);
                break;
            case Championship::CChampionshipReportBuilder::kLayoutBoth:
                Radio(kEventRunTotalsId).setChecked(true);
                break;
            default:
                break;
        }
    }
    ZProfile* profile = ZProfile::Current();
    // Landscape is the default, both without a profile and, through the argument 1, without a
    // stored value. A stored 0 gives portrait.
    const bool landscape =
        profile == nullptr || profile->GetProfileInt(kProfileSection, kProfileLandscape, 1) != 0;
    Radio(landscape ? kLandscapeId : kPortraitId).setChecked(true);

    CChampionshipCheckList& list = List();
    list.SetColumns({{"lgHeader_Name", 250}, {"lgLabel_Season", 100}});
    if (m_list != nullptr) {
        list.Fill(*m_list, m_championship);
    }
}

// Gathers the ticked rows first and prints them with a single Print call: with rows 0 and 2
// ticked, the builder holds two championships. With no row ticked nothing is printed, but the
// orientation is stored and the dialog closes.
void CPrintChampionshipDialog::OnOK() {
    Championship::CChampionshipReportBuilder builder;
    builder.SetFonts();
    CChampionshipCheckList& list = List();
    for (int row = 0; row < list.GetRowCount(); ++row) {
        if (!list.IsChecked(row)) {
            continue;
        }
        Championship::CChampionship* championship = list.GetChampionship(row);
        // Calculated before it is added, so that the builder gets standings as of this click.
        championship->Calculate();
        builder.AddChampionship(championship);
    }
    if (builder.GetChampionshipCount() > 0) {
        builder.SetLayout(GetLayoutCode());
        builder.SetLandscape(Radio(kLandscapeId).isChecked());
        builder.Print(this);
    }
    StoreOrientation();
    CZelDialog::OnOK();
}

void CPrintChampionshipDialog::OnCancel() {
    StoreOrientation();
    CZelDialog::OnCancel();
}

// Stores 1 for landscape and 0 for portrait, as OnInitDialog tests them; without a current profile
// the choice is dropped.
void CPrintChampionshipDialog::StoreOrientation() {
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kProfileSection, kProfileLandscape,
                                 Radio(kLandscapeId).isChecked() ? 1 : 0);
    }
}
