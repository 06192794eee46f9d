/*
 * Joins a result header, a search box with its Show All button and a merge result list in one
 * child window, and keeps them on the same merge. SetDataSource has to come before SetMerge,
 * because the list finds merges through the comm it receives there. SetMerge attaches the dialog
 * to the merge and its event and hands the merge's id to the list and the header; ReleaseMerge
 * undoes this. Typed text becomes a filter on the list, while an emptied box or the button leads
 * to OnShowAll, which restores the full list.
 */
#include "console/timing/MergeResultDialog.h"

#include "console/timing/MergeResultListCtrl.h"
#include "console/timing/ResultHeaderCtrl.h"
#include "console/timing/ResultHeaderModel.h"
#include "console/timing/RunResultTabs.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "platform/ui/ZResources.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char* kHeaderClass = "CResultHeaderCtrl";
constexpr const char* kListClass = "CMergeResultListCtrl";
// The room the search box leaves free beside the Show All button.
constexpr int kButtonGap = 7;

// Gives null when the id is missing or its control has another class. The constructor uses the
// results unchecked, so the ids and classes here must match the template.
template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

}  // namespace

// Runs as the argument of the base class constructor, so the template and both custom control
// classes are known before the base builds the controls, and the members can then look them up.
unsigned CMergeResultDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 280, 189);
    dialog.controls.push_back({CResultHeaderCtrl::kControlId, Kind::kCustom, "",
                               ZDialogTemplate::At(0, 10, 280, 35), 0, kHeaderClass});
    dialog.controls.push_back({kSearchId, Kind::kEdit, "", ZDialogTemplate::At(0, 48, 210, 13)});
    dialog.controls.push_back(
        {kShowAllId, Kind::kButton, "lgButton_ShowAll", ZDialogTemplate::At(215, 48, 60, 13)});
    dialog.controls.push_back({CMergeResultListCtrl::kControlId, Kind::kCustom, "",
                               ZDialogTemplate::At(0, 62, 280, 122), 0, kListClass});
    CZelDialog::RegisterControlClass(
        kHeaderClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CResultHeaderCtrl(parent);
        });
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CMergeResultListCtrl(parent);
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CMergeResultDialog::CMergeResultDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_header(Item<CResultHeaderCtrl>(*this, CResultHeaderCtrl::kControlId)),
      m_list(Item<CMergeResultListCtrl>(*this, CMergeResultListCtrl::kControlId)),
      m_showAll(Item<CUTF8Button>(*this, kShowAllId)),
      m_search(Item<CUTF8Edit>(*this, kSearchId)) {
    setWindowFlags(Qt::Widget);
    // Measured while the button still has its template place; LayOut keeps this distance to the
    // right edge at every width.
    m_buttonRightGap = width() - (m_showAll->x() + m_showAll->width());
    m_showAll->setEnabled(false);
    // textChanged also fires when code changes the text, which is why the clears below block the
    // box's signals.
    connect(m_search, &QLineEdit::textChanged, this, [this] { OnSearchTextChanged(); });
    connect(m_showAll, &QAbstractButton::clicked, this, [this] { OnShowAll(); });
}

// The child controls still exist here, since the widget base destroys them only after this body;
// ReleaseMerge can therefore still use the list and the header.
CMergeResultDialog::~CMergeResultDialog() {
    ReleaseMerge();
}

void CMergeResultDialog::SetDataSource(CMain* module, CRMComm* comm) {
    m_list->SetDataSource(module, comm);
    m_search->SetCueBannerUtf8(CLanguages::CurrentText("lgLabel_Search_Text"));
    m_header->SetDataSource(comm);
}

// A null merge only releases the one shown. Passing the merge already shown opens it afresh.
void CMergeResultDialog::SetMerge(CBaseMerge* merge, const std::string& classFilter) {
    if (m_merge != nullptr) {
        ReleaseMerge();
    }
    if (merge == nullptr) {
        return;
    }
    m_merge = merge;
    CMergeRowsObserver::Attach(merge);
    if (CBaseEvent* event = merge->GetEvent()) {
        // Kept so that ReleaseMerge detaches from this same subject without asking the merge for
        // its event again.
        m_eventCompetitors = event;
        CCompetitorsObserver::Attach(event);
    }
    m_list->SetMerge(merge->GetId(), classFilter);
    m_header->SetRecord(merge->GetId(), std::string());
    {
        // Without the blocker, leftover text would trigger OnShowAll on the view just opened. The
        // button is therefore disabled by hand below.
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    m_showAll->setEnabled(false);
}

// May be called with no merge shown: the detaching is skipped, and the list and the header are
// still emptied.
void CMergeResultDialog::ReleaseMerge() {
    if (m_merge != nullptr) {
        CMergeRowsObserver::Detach(m_merge);
    }
    if (m_eventCompetitors != nullptr) {
        CCompetitorsObserver::Detach(m_eventCompetitors);
        m_eventCompetitors = nullptr;
    }
    m_list->CloseMerge();
    m_header->SetRecord(ResultHeaderModel::kNoRecord, std::string());
    m_merge = nullptr;
}

void CMergeResultDialog::ShowColumnDialog() {
    m_list->ShowColumnDialog();
}

void CMergeResultDialog::PrintResults() {
    m_list->OnPrintResults();
}

// Goes straight to a file, whereas the export command of the list's own menu opens the export
// dialog.
void CMergeResultDialog::ExportResults() {
    m_list->ExportToFile();
}

void CMergeResultDialog::OnSearchTextChanged() {
    if (m_search->text().isEmpty()) {
        OnShowAll();
        return;
    }
    ApplySearchFilter();
}

void CMergeResultDialog::ApplySearchFilter() {
    const CVxView* view = m_list->GetView();
    // An uncalculated merge has no view, so the text then filters nothing and Show All stays
    // disabled.
    if (view == nullptr) {
        return;
    }
    // Unlike the run result window, the merge searches every column, shown or hidden.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    RunResultTabs::SearchFilter(RunResultTabs::ColumnKeys(*view), nullptr, m_search->GetWindowTextUtf8(), keys, values);
    // The old filter goes first, so each change of the text replaces the previous search. The
    // selection goes too, because the list's edit and delete commands act on selected rows.
    m_list->ClearFilter();
    m_list->SetFilter(keys, values, 1, true);
    m_list->SelectAll(false);
    m_showAll->setEnabled(true);
}

void CMergeResultDialog::OnShowAll() {
    m_list->ClearFilter();
    m_list->SelectAll(false);
    // Position order comes back even if the operator had sorted by another column.
    m_list->SetSortColumn("lgHeader_Pos", true);
    m_list->viewport()->update();
    if (!m_search->text().isEmpty()) {
        // When the button was clicked the box still holds text; clearing it unblocked would run
        // this method a second time.
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    m_showAll->setEnabled(false);
}

void CMergeResultDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    LayOut();
}

void CMergeResultDialog::LayOut() {
    const int cx = width();
    const int cy = height();
    m_list->setGeometry(m_list->x(), m_list->y(), std::max(0, cx - m_list->x() - 5),
                        std::max(0, cy - m_list->y()));
    m_header->setGeometry(m_header->x(), m_header->y(), std::max(0, cx - m_header->x()),
                          m_header->height());
    const int buttonWidth = m_showAll->width();
    // With a gap of 10, a button 120 wide and a window of 900, the button starts at 770 and a
    // search box at x 0 gets 763. In a window of 100 both the button's left edge and the box's
    // width stop at 0.
    const int buttonLeft = std::max(0, cx - m_buttonRightGap - buttonWidth);
    m_showAll->setGeometry(buttonLeft, m_showAll->y(), buttonWidth, m_showAll->height());
    m_search->setGeometry(m_search->x(), m_search->y(),
                          std::max(0, buttonLeft - kButtonGap - m_search->x()), m_search->height());
    m_header->update();
}
