/*
 * Lets the operator edit the sections of the chosen configuration through a working copy, m_rows.
 * Activating the page fills the copy and the list and selects the first row; an edit in a detail
 * control goes straight into the selected row and its list line. The configuration itself is
 * written when the page is left, by TrackWizardModel::StoreSections. m_updating is raised while
 * the code itself changes the list or the controls, so that their signals are not taken for the
 * operator's input.
 */
#include "console/setup/TimelineSectionPage.h"

#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackLayout.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelListCtrl.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "platform/ui/ZResources.h"

#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <iterator>
#include <utility>

namespace {

constexpr char kListClass[] = "CTimelineWizardList";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// In the order of the Column enum, because FillRow addresses the cells by those values.
constexpr CTimelineWizardDialog::ListColumn kColumns[] = {
    {nullptr, 25},          {"lgLabel_Short_Name", 85},      {"lgLabel_Name", 100},
    {"lgLabel_Length", 90}, {"lgLabel_Entry_Timeline", 100}, {"lgLabel_Exit_Timeline", 100}};

}  // namespace

// Runs while the base class's constructor arguments are evaluated, so it is static and cannot use
// the page's members; the template is registered before the base receives its id.
unsigned CTimelineSectionPage::RegisterTemplate() {
    CTimelineWizardDialog::RegisterPageList<CZelListCtrl>(kListClass);
    ZDialogTemplate page = CTimelineWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    // Stands for ControlAt, which makes a whole control. The list's entry also needs a class name,
    // so it is written out and uses ZDialogTemplate::At for its position alone.
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Sections", 5, 2, 360, 100),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(12, 14, 346, 82), 0, kListClass},
        At(-1, Kind::kGroupBox, "lgLabel_Details", 5, 106, 360, 98),
        At(-1, Kind::kStatic, "lgLabel_Section_Name:", 15, 120, 80, 10),
        At(kNameId, Kind::kEdit, "", 100, 118, 150, 13),
        At(-1, Kind::kStatic, "lgLabel_Short_Name:", 15, 136, 80, 10),
        At(kShortNameId, Kind::kEdit, "", 100, 134, 50, 13),
        At(-1, Kind::kStatic, "lgLabel_Display:", 15, 152, 80, 10),
        At(kDisplayId, Kind::kComboBox, "", 100, 150, 110, 13),
        At(-1, Kind::kStatic, "lgLabel_Length:", 15, 168, 80, 10),
        At(kLengthId, Kind::kEdit, "", 100, 166, 60, 13),
        At(kUnitId, Kind::kStatic, "", 165, 168, 40, 10),
        At(-1, Kind::kStatic, "lgLabel_Extra:", 15, 184, 80, 10),
        At(kExtraId, Kind::kComboBox, "", 100, 182, 150, 13),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CTimelineSectionPage::CTimelineSectionPage(CTrackConfigurationItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

// The cast gives null when the control is absent or of another class, so this accessor and those
// below need the template's controls to exist already.
CZelListCtrl& CTimelineSectionPage::List() const {
    return *dynamic_cast<CZelListCtrl*>(GetDlgItem(kListId));
}

CUTF8Edit& CTimelineSectionPage::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8Edit& CTimelineSectionPage::ShortNameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNameId));
}

CUTF8ComboBox& CTimelineSectionPage::DisplayBox() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kDisplayId));
}

CUTF8Edit& CTimelineSectionPage::LengthEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kLengthId));
}

CUTF8ComboBox& CTimelineSectionPage::ExtraBox() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kExtraId));
}

void CTimelineSectionPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    CTimelineWizardDialog::AddListColumns(List(), kColumns, std::size(kColumns));
    // The position of a string is the value kept in SectionRow::display (lgCombo_Speed is 1), so
    // reordering them would change what stored rows mean. The extra box works the same way.
    for (const char* key : {"lgCombo_Time", "lgCombo_Speed", "lgCombo_TimeSpeed"}) {
        DisplayBox().AddStringUtf8(Text(key));
    }
    for (const char* key : {"lgCombo_None", "lgCombo_BestSection", "lgCombo_PitSection"}) {
        ExtraBox().AddStringUtf8(Text(key));
    }
    NameEdit().setMaxLength(kNameLimit);
    ShortNameEdit().setMaxLength(kShortNameLimit);
    LengthEdit().setMaxLength(kLengthLimit);
    // Lets through digits with at most one point: "1.25", ".5" and an empty text pass, "-1" and
    // "1,5" do not. The edit is the validator's parent and deletes it.
    LengthEdit().setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), &LengthEdit()));
    connect(List().selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_updating) {
            return;
        }
        // With several rows selected the first one returned is edited; with none, -1 empties and
        // disables the details.
        const std::vector<int> rows = List().GetSelectedRows();
        m_selected = rows.empty() ? -1 : rows.front();
        ShowSection();
    });
    // Connected after the combo boxes are filled, since the first string added to an empty box
    // changes its current index and would call StoreDetails.
    for (CUTF8Edit* edit : {&NameEdit(), &ShortNameEdit(), &LengthEdit()}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { StoreDetails(); });
    }
    for (CUTF8ComboBox* box : {&DisplayBox(), &ExtraBox()}) {
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this] { StoreDetails(); });
    }
}

bool CTimelineSectionPage::IsPageSkipped() {
    return TrackWizardModel::SkipsSectionPage(m_item->GetChosenLayout());
}

// The rows are read anew on each activation, because another configuration may have been chosen
// since the last one.
void CTimelineSectionPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    FillSections();
    SelectRow(m_rows.empty() ? -1 : 0);
}

std::string CTimelineSectionPage::TimelineName(uint32_t timelineId) const {
    const CTrackLayout* layout = m_item->GetChosenLayout();
    const CModifyTimeline* timeline =
        layout != nullptr ? layout->FindTimeline(timelineId) : nullptr;
    return timeline != nullptr ? timeline->GetName() : "??";
}

void CTimelineSectionPage::FillSections() {
    // Clearing the selection can fire selectionChanged; the flag keeps the handler out while
    // m_rows and the list are out of step.
    m_updating = true;
    CZelListCtrl& list = List();
    list.clearSelection();
    list.SetItemCount(0);
    m_selected = -1;
    if (auto* unit = dynamic_cast<CUTF8Static*>(GetDlgItem(kUnitId))) {
        unit->SetWindowTextUtf8(Text(m_item->IsMiles() ? "lgCombo_Miles" : "lgCombo_Km"));
    }
    CTrackLayout* layout = m_item->GetChosenLayout();
    // From here on, index n means the same section in m_rows, in the list and in the
    // configuration; FillRow relies on it.
    m_rows = layout != nullptr ? TrackWizardModel::RowsOf(*layout)
                               : std::vector<TrackWizardModel::SectionRow>();
    // What the sections showed is remembered once per configuration: a change of it afterwards
    // has the result views rebuilt.
    if (layout != m_remembered) {
        // Compared by address, and only the latest configuration is kept. A section first shown
        // with display 0 and stored as 1 still counts from 0 when the page is entered again, but
        // choosing another configuration in between and coming back starts from 1.
        m_remembered = layout;
        m_firstDisplays.clear();
        for (const TrackWizardModel::SectionRow& row : m_rows) {
            m_firstDisplays.push_back(row.display);
        }
    }
    for (size_t row = 0; row < m_rows.size(); ++row) {
        list.InsertItemUtf8(static_cast<int>(row), std::string());
        FillRow(static_cast<int>(row));
    }
    m_updating = false;
}

// Writes one list line from the working copy, so edits not yet stored show too. The entry and exit
// names come from the configuration's section, which must exist for each row of m_rows.
void CTimelineSectionPage::FillRow(int row) {
    const CTrackLayout* layout = m_item->GetChosenLayout();
    if (layout == nullptr || row < 0 || static_cast<size_t>(row) >= m_rows.size()) {
        return;
    }
    const TrackWizardModel::SectionRow& shown = m_rows[static_cast<size_t>(row)];
    const CModifySection* section = layout->GetSection(static_cast<size_t>(row));
    CZelListCtrl& list = List();
    list.SetItemTextUtf8(row, kShort, shown.shortName);
    list.SetItemTextUtf8(row, kName, shown.name);
    list.SetItemTextUtf8(row, kLength, shown.length);
    list.SetItemTextUtf8(row, kEntry, TimelineName(section->GetEntryTimelineId()));
    list.SetItemTextUtf8(row, kExit, TimelineName(section->GetExitTimelineId()));
}

// Clearing and selecting would each run the selection handler; with the flag raised, m_selected is
// set and the details are shown just once, at the end.
void CTimelineSectionPage::SelectRow(int row) {
    m_updating = true;
    List().clearSelection();
    if (row >= 0) {
        List().selectRow(row);
    }
    m_updating = false;
    m_selected = row;
    ShowSection();
}

// The flag matters here because StoreDetails reads all five controls at once: without it, setting
// the name would copy the previous section's length and choices into the new row. The flag ends
// lowered, not restored, so a caller must have finished with it, as SelectRow has.
void CTimelineSectionPage::ShowSection() {
    const bool selected = m_selected >= 0 && static_cast<size_t>(m_selected) < m_rows.size();
    m_updating = true;
    if (selected) {
        const TrackWizardModel::SectionRow& row = m_rows[static_cast<size_t>(m_selected)];
        NameEdit().SetWindowTextUtf8(row.name);
        ShortNameEdit().SetWindowTextUtf8(row.shortName);
        LengthEdit().SetWindowTextUtf8(row.length);
        DisplayBox().setCurrentIndex(row.display);
        ExtraBox().setCurrentIndex(row.extra);
    } else {
        NameEdit().SetWindowTextUtf8({});
        ShortNameEdit().SetWindowTextUtf8({});
        LengthEdit().SetWindowTextUtf8({});
        ExtraBox().setCurrentIndex(TrackWizardModel::kNone);
    }
    for (const int id : {kNameId, kShortNameId, kDisplayId, kLengthId, kExtraId}) {
        GetDlgItem(id)->setEnabled(selected);
    }
    m_updating = false;
}

// Runs on each change of a control, whichever it was. The length stays text, so a half typed "1."
// is kept as it is.
void CTimelineSectionPage::StoreDetails() {
    if (m_updating || m_selected < 0 || static_cast<size_t>(m_selected) >= m_rows.size()) {
        return;
    }
    TrackWizardModel::SectionRow& row = m_rows[static_cast<size_t>(m_selected)];
    row.name = NameEdit().GetWindowTextUtf8();
    row.shortName = ShortNameEdit().GetWindowTextUtf8();
    row.length = LengthEdit().GetWindowTextUtf8();
    row.display = DisplayBox().currentIndex();
    row.extra = ExtraBox().currentIndex();
    FillRow(m_selected);
}

// When StoreSections refuses the rows, the result is false and the item's display mark stays
// untouched. Without a configuration there is nothing to store and the page may be left.
bool CTimelineSectionPage::OnLeavePage() {
    CTrackLayout* layout = m_item->GetChosenLayout();
    if (layout == nullptr) {
        return true;
    }
    bool displayChanged = false;
    if (!TrackWizardModel::StoreSections(*layout, m_rows, m_firstDisplays, displayChanged, this)) {
        return false;
    }
    m_item->SetDisplayChanged(displayChanged);
    return true;
}

std::string CTimelineSectionPage::GetTitle() {
    return Text("lgLabel_TrackConfiguration_Section");
}

std::string CTimelineSectionPage::GetSubtitle() {
    return Text("lgLabel_TrackConfiguration_Section_Special");
}
