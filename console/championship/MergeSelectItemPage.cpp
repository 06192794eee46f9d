/*
 * Lets the operator gather the runs and merges that feed a merge and set a filter for each of
 * them, or one for all. Adding, removing and filtering change the shared definition immediately,
 * and the list is then refreshed from it. The list selection determines the current result, whose
 * filter is loaded into the controls; edits to those controls flow back through StoreFilters.
 * Because loading the controls fires the same signals as typing, m_filling blocks storing while it
 * happens. The class tree is built from competitors and merge rows, and is rebuilt when
 * competitors change or by a timer while rows have yet to arrive.
 */
#include "console/championship/MergeSelectItemPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeSourceListCtrl.h"
#include "console/championship/MergeWizardPage.h"
#include "console/championship/MergeWizardRules.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <string>
#include <utility>

namespace {

constexpr char kTreeClass[] = "CMergeSelectTree";
constexpr char kListClass[] = "CMergeResultList";
constexpr char kClassTreeClass[] = "CMergeClassTree";
constexpr char kUpDownClass[] = "CMergeUpDown";
// The upper end of the spin boxes, and the largest number that fits in the kBoundDigits characters
// the edits accept; change the two together.
constexpr int kMostBound = 999;
constexpr int kBoundDigits = 3;
// The event combo's indent of an event line, in blanks per step.
constexpr int kIndentBlanks = 2;

using Championship::CMergeResultEntry;

// Appends the classes of the owner's competitors, leaving out hidden ones. Two competitors of one
// class add its name twice. Neither call takes a position, so the place in the walk is kept by
// comm, and another walk should not be started inside the loop.
void AddClassesOf(CRMComm& comm, uint32_t ownerId, std::vector<std::string>& names) {
    for (CBaseCompetitor* c = comm.GetFirstCompetitor(ownerId); c != nullptr;
         c = comm.GetNextCompetitor(ownerId)) {
        if (c->GetHidden() == 0) {
            names.push_back(c->GetClass());
        }
    }
}

// Empty or non-numeric text gives 0, which is how QString::toInt reports a failure.
int NumberIn(const QLineEdit& edit) {
    return edit.text().toInt();
}

}  // namespace

// Registers a factory for each custom control class, then the template that refers to them. The
// class string in a template entry must equal the name its factory was registered under.
unsigned CMergeSelectItemPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMTreeCtrl(parent));
                                     });
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) {
            return static_cast<QWidget*>(new CMergeSourceListCtrl(parent));
        });
    CZelDialog::RegisterControlClass(kClassTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         auto* tree = new QTreeWidget(parent);
                                         tree->setHeaderHidden(true);
                                         tree->setRootIsDecorated(false);
                                         return static_cast<QWidget*>(tree);
                                     });
    CZelDialog::RegisterControlClass(kUpDownClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         auto* upDown = new QSpinBox(parent);
                                         upDown->setRange(1, kMostBound);
                                         return static_cast<QWidget*>(upDown);
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::At;
    constexpr auto ControlAt = &ZDialogTemplate::ControlAt;
    // The bound fields (vertical 104 to 132) and the class label and tree (104 to 180) share one
    // area of the page. ShowFilterControls therefore shows at most one of the two groups.
    page.controls = {
        ControlAt(kEventId, Kind::kComboBox, "", 6, 2, 150, 12),
        ControlAt(kTreeLabelId, Kind::kStatic, "", 6, 18, 150, 10),
        {kTreeId, Kind::kCustom, "", At(6, 30, 150, 150), 0, kTreeClass},
        ControlAt(kAddId, Kind::kButton, "lgButton_Add_Selected_Item", 160, 60, 46, 14),
        ControlAt(kRemoveId, Kind::kButton, "lgButton_Remove_Selected_Item", 160, 80, 46, 14),
        ControlAt(kListLabelId, Kind::kStatic, "", 210, 2, 154, 10),
        {kListId, Kind::kCustom, "", At(210, 14, 154, 70), 0, kListClass},
        ControlAt(kFilterId, Kind::kComboBox, "", 210, 88, 154, 12),
        ControlAt(kMinimumLabelId, Kind::kStatic, "", 210, 106, 90, 10),
        ControlAt(kMinimumId, Kind::kEdit, "", 304, 104, 30, 12),
        {kMinimumUpDownId, Kind::kCustom, "", At(336, 104, 28, 12), 0, kUpDownClass},
        ControlAt(kMaximumLabelId, Kind::kStatic, "", 210, 122, 90, 10),
        ControlAt(kMaximumId, Kind::kEdit, "", 304, 120, 30, 12),
        {kMaximumUpDownId, Kind::kCustom, "", At(336, 120, 28, 12), 0, kUpDownClass},
        ControlAt(kClassLabelId, Kind::kStatic, "lgLabel_Select_Class_to_include", 210, 104, 154,
                  10),
        {kClassTreeId, Kind::kCustom, "", At(210, 116, 154, 64), 0, kClassTreeClass},
        ControlAt(kSameFilterId, Kind::kCheckBox, "lgButton_Same_Filter", 210, 184, 154, 10),
        ControlAt(-1, Kind::kStatic, "lgLabel_Select_Merge_Note", 6, 184, 200, 20),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CMergeSelectItemPage::CMergeSelectItemPage(CRMComm* comm,
                                           Championship::CMergeDefinition* definition,
                                           QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_definition(definition) {
    // The timer is only prepared here; RebuildClassTree starts it when a merge has no rows yet.
    m_classRetry.setInterval(kClassRetryMs);
    connect(&m_classRetry, &QTimer::timeout, this, [this] { RebuildClassTree(); });
}

// Stops the timer and detaches from the observed subjects while the page's controls still exist,
// since both lead to RebuildClassTree, which uses them.
CMergeSelectItemPage::~CMergeSelectItemPage() {
    m_classRetry.stop();
    CMergeRowsObserver::DetachFromAll();
    CCompetitorsObserver::DetachFromAll();
    Tree().Clear();
}

CUTF8ComboBox& CMergeSelectItemPage::Combo(int id) const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

CRMTreeCtrl& CMergeSelectItemPage::Tree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
}

CMergeSourceListCtrl& CMergeSelectItemPage::List() const {
    return *dynamic_cast<CMergeSourceListCtrl*>(GetDlgItem(kListId));
}

CUTF8Edit& CMergeSelectItemPage::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

QCheckBox& CMergeSelectItemPage::SameFilter() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kSameFilterId));
}

QTreeWidget& CMergeSelectItemPage::ClassTree() const {
    return *dynamic_cast<QTreeWidget*>(GetDlgItem(kClassTreeId));
}

void CMergeSelectItemPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    CRMTreeCtrl& tree = Tree();
    tree.SetData(m_comm);
    tree.LoadImages(GetImageBitmapId());
    List().SetSource(m_comm, m_definition);
    dynamic_cast<QLabel*>(GetDlgItem(kTreeLabelId))
        ->setText(QString::fromStdString(CLanguages::CurrentText("lgLabel_Select_Runs_Merges")));
    dynamic_cast<QLabel*>(GetDlgItem(kListLabelId))
        ->setText(QString::fromStdString(CLanguages::CurrentText("lgLabel_Selected_Runs_Merges")));
    MergeWizardPage::FillCombo(Combo(kFilterId), MergeWizardRules::FilterEntries());
    Combo(kFilterId).SetCurSel(0);
    Combo(kFilterId).setEnabled(false);
    // A spin box writes its number into its edit, and the edit's change stores the filter.
    // Stepping a maximum from 20 to 21 sets the text to "21", and textChanged then calls
    // StoreFilters.
    for (const auto& [edit, upDown] :
         {std::pair{kMinimumId, kMinimumUpDownId}, std::pair{kMaximumId, kMaximumUpDownId}}) {
        Edit(edit).setMaxLength(kBoundDigits);
        auto* spin = dynamic_cast<QSpinBox*>(GetDlgItem(upDown));
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, edit](int value) {
            if (!m_filling) {
                Edit(edit).setText(QString::number(value));
            }
        });
        connect(&Edit(edit), &QLineEdit::textChanged, this, [this] { StoreFilters(false); });
    }
    FillEvents();

    connect(&Combo(kEventId), QOverload<int>::of(&QComboBox::activated), this,
            [this](int line) { ChooseEvent(line); });
    connect(&Combo(kFilterId), QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChooseFilter(index); });
    connect(dynamic_cast<QPushButton*>(GetDlgItem(kAddId)), &QPushButton::clicked, this,
            [this] { OnAdd(); });
    connect(dynamic_cast<QPushButton*>(GetDlgItem(kRemoveId)), &QPushButton::clicked, this,
            [this] { OnRemove(); });
    connect(&tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(&List(), &QAbstractItemView::doubleClicked, this, [this] { OnRemove(); });
    // This connects to the selection model the list has at this moment. Qt gives a view a new one
    // when its model is set, so the list's model must not be replaced afterwards without
    // connecting again.
    connect(List().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCurrent(); });
    // The clicked signal is not sent by setChecked, so ActivatePage can set the box without
    // storing filters.
    connect(&SameFilter(), &QCheckBox::clicked, this, [this] { OnSameFilterClicked(); });
    // Qt sends itemChanged for ticks set by code as well as by the operator; m_filling keeps the
    // former from being stored.
    connect(&ClassTree(), &QTreeWidget::itemChanged, this, [this] { StoreFilters(false); });
}

// Fills the event combo with the lines computed for the merge's group and keeps each line's value
// as item data for ChooseEvent. Without a data store the combo stays empty.
void CMergeSelectItemPage::FillEvents() {
    CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr;
    if (store == nullptr) {
        return;
    }
    const NewRoundModel::EventList events = MergeWizardRules::EventComboLines(
        *store, static_cast<uint32_t>(m_definition->GetGroupId()));
    CUTF8ComboBox& combo = Combo(kEventId);
    for (const NewRoundModel::EventLine& line : events.lines) {
        // Depth is shown by leading blanks, two per step: an indent of 3 puts six blanks before
        // the text.
        const int index = combo.AddStringUtf8(
            std::string(static_cast<size_t>(line.indent * kIndentBlanks), ' ') + line.text);
        combo.SetItemData(index, line.value);
    }
    combo.SetCurSel(events.selected);
}

void CMergeSelectItemPage::ChooseEvent(int line) {
    const int64_t eventId = Combo(kEventId).GetItemData(line);
    // A negative value does not stand for an event, so choosing such a line leaves the tree's
    // filter unchanged.
    if (eventId >= 0) {
        Tree().SetEventFilter(static_cast<uint32_t>(eventId), true);
    }
}

void CMergeSelectItemPage::ActivatePage(bool current) {
    if (!current) {
        // The class tree waits for merge rows only while it can be seen.
        m_classRetry.stop();
        return;
    }
    // The tree is positioned on the merge's group on the first activation only, so that coming
    // back to the page does not undo the operator's browsing.
    if (!m_filled) {
        m_filled = true;
        MergeWizardPage::ShowGroup(Tree(), m_comm,
                                   static_cast<uint32_t>(m_definition->GetGroupId()));
        // A new merge starts with one filter for all results. StoreFilters passes the ticked box
        // on to the rules before GetSameForAll is read back below.
        if (m_definition->GetMergeId() == Championship::CMergeDefinition::kNewMerge) {
            SameFilter().setChecked(true);
            UpdateCurrent();
            StoreFilters(false);
        }
    }
    List().Refresh();
    SameFilter().setChecked(m_definition->GetSameForAll() != 0);
    if (SameFilter().isChecked()) {
        UpdateCurrent();
    }
}

bool CMergeSelectItemPage::CanGoNext() {
    return m_definition->GetResultCount() > 0;
}

// Changing the selection leads to UpdateCurrent through the selection signal, so callers need not
// load the filter controls themselves. A row outside the list, such as -1 for an empty one, just
// clears the selection.
void CMergeSelectItemPage::SelectRow(int row) {
    List().clearSelection();
    if (row >= 0 && row < List().GetItemCount()) {
        List().SetRowSelected(row, true);
        List().scrollTo(List().model()->index(row, 0));
    }
}

// Takes the selected run, else the selected merge, else the runs of the selected event. The ids
// are collected first and handed over in one call.
void CMergeSelectItemPage::OnAdd() {
    std::vector<uint32_t> ids;
    CRMTreeCtrl& tree = Tree();
    if (const uint32_t run = tree.GetSelectedRun(); run != CRMTreeCtrl::kNone) {
        ids.push_back(run);
    } else if (const uint32_t merge = tree.GetSelectedMerge(); merge != CRMTreeCtrl::kNone) {
        ids.push_back(merge);
    } else if (const uint32_t group = tree.GetSelectedGroupID();
               group != CRMTreeCtrl::kNone && m_comm != nullptr) {
        for (CRun* run = m_comm->GetFirstRun(); run != nullptr; run = m_comm->GetNextRun()) {
            // The event id has to match exactly, so runs that belong to an event nested below the
            // selected one are not taken. Deleted runs are left out.
            if (run->GetEventId() == group && !run->HasFlag(CBaseRun::kFlagDeleted)) {
                ids.push_back(run->GetId());
            }
        }
    }
    if (ids.empty()) {
        return;
    }
    // A false result brings up the message about the limit on results. The list is refreshed in
    // both cases, so it shows what the definition now holds.
    if (!MergeWizardRules::AddResults(*m_definition, ids)) {
        ZServices::MessageBox().Show(
            this,
            CLanguages::Current() != nullptr
                ? CLanguages::Current()->FormatText(
                      "lgMsgGeneral_Merge_Results_Limit",
                      static_cast<int>(Championship::CMergeDefinition::kMaxResults))
                : std::string("lgMsgGeneral_Merge_Results_Limit"),
            CLanguages::CurrentText("lgTitle_Merge_Wizard"), MB_OK | MB_ICONWARNING);
    }
    List().Refresh();
    SelectRow(List().GetItemCount() - 1);
}

void CMergeSelectItemPage::OnRemove() {
    const int row = List().GetSelectedRow();
    // The row doubles as an index into the definition's results, so it is checked against their
    // number as well as for having no selection.
    if (row < 0 || static_cast<size_t>(row) >= m_definition->GetResultCount()) {
        return;
    }
    // The id is copied out before RemoveResult, since the entry it comes from is about to be
    // removed.
    const uint32_t id = m_definition->GetResult(static_cast<size_t>(row))->GetId();
    if (m_current == id) {
        m_current.reset();
    }
    m_definition->RemoveResult(id);
    List().Refresh();
    SelectRow(0);
}

// UpdateCurrent goes first: it picks the current result and loads that result's filter into the
// controls, and StoreFilters then reads those controls back.
void CMergeSelectItemPage::OnSameFilterClicked() {
    UpdateCurrent();
    StoreFilters(false);
}

// Decides which result the filter controls describe: the selected row, otherwise the first result
// if one filter serves all, otherwise none. With three results and no selection, ticking the box
// therefore shows the filter of result 0.
void CMergeSelectItemPage::UpdateCurrent() {
    const int row = List().GetSelectedRow();
    m_current.reset();
    if (row >= 0 && static_cast<size_t>(row) < m_definition->GetResultCount()) {
        m_current = m_definition->GetResult(static_cast<size_t>(row))->GetId();
    } else if (SameFilter().isChecked() && m_definition->GetResultCount() > 0) {
        m_current = m_definition->GetResult(0)->GetId();
    }
    // With one filter for all, the kind can be chosen even before a result has been added.
    Combo(kFilterId).setEnabled(m_current.has_value() || SameFilter().isChecked());
    ShowFilterControls();
}

// The current result is remembered by id because positions shift. If results 7, 9 and 12 are
// listed and 12 is current, removing 7 moves it from index 2 to 1, and the lookup still finds it.
std::optional<size_t> CMergeSelectItemPage::CurrentIndex() const {
    if (!m_current.has_value()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < m_definition->GetResultCount(); ++i) {
        if (m_definition->GetResult(i)->GetId() == *m_current) {
            return i;
        }
    }
    return std::nullopt;
}

void CMergeSelectItemPage::ChooseFilter(int index) {
    Combo(kFilterId).SetCurSel(index);
    StoreFilters(true);
}

// Passes the state of the filter controls to the rules, which store it for the current result or
// for all. kindOnly is true when the operator has just picked another kind, while the bounds and
// ticks on the page still belong to the previous one.
void CMergeSelectItemPage::StoreFilters(bool kindOnly) {
    // Without this check, loading the first control would store a mixture of the new entry's
    // values and the old ones still in the remaining controls.
    if (m_filling) {
        return;
    }
    MergeWizardRules::FilterInput input;
    input.kind = MergeWizardPage::SelectedValue(Combo(kFilterId)).value_or(0);
    input.minimum = NumberIn(Edit(kMinimumId));
    input.maximum = NumberIn(Edit(kMaximumId));
    input.classes = ClassNames(true);
    MergeWizardRules::StoreFilter(*m_definition, SameFilter().isChecked(), CurrentIndex(), input,
                                  kindOnly);
    List().Refresh();
    // A new kind needs other controls, loaded from the entry. After a change of a bound or a tick
    // they are left alone, so the text is not rewritten while the operator types.
    if (kindOnly) {
        ShowFilterControls();
    }
}

// Switches the captions, edits and spin boxes of both bounds together. The text keys are used only
// when the bounds are shown.
void CMergeSelectItemPage::ShowBounds(bool shown, const char* minimumKey, const char* maximumKey) {
    for (const int id : {kMinimumLabelId, kMinimumId, kMinimumUpDownId, kMaximumLabelId, kMaximumId,
                         kMaximumUpDownId}) {
        GetDlgItem(id)->setVisible(shown);
    }
    if (shown) {
        dynamic_cast<QLabel*>(GetDlgItem(kMinimumLabelId))
            ->setText(QString::fromStdString(CLanguages::CurrentText(minimumKey)));
        dynamic_cast<QLabel*>(GetDlgItem(kMaximumLabelId))
            ->setText(QString::fromStdString(CLanguages::CurrentText(maximumKey)));
    }
}

// Loads the current result's filter into the controls and shows the group that fits its kind, with
// m_filling set throughout so that nothing is written back.
void CMergeSelectItemPage::ShowFilterControls() {
    m_filling = true;
    const std::optional<size_t> index = CurrentIndex();
    const CMergeResultEntry* entry = index.has_value() ? m_definition->GetResult(*index) : nullptr;
    // Without an entry the kind is none, which makes both bounds and classes false. The branches
    // below that use entry rely on this.
    const int32_t kind = entry != nullptr ? entry->GetFilterKind() : CMergeResultEntry::kFilterNone;
    MergeWizardPage::SelectValue(Combo(kFilterId), kind);
    const bool bounds =
        kind == CMergeResultEntry::kFilterPoints || kind == CMergeResultEntry::kFilterPosition;
    if (kind == CMergeResultEntry::kFilterPoints) {
        ShowBounds(true, "lgLabel_Min_Points", "lgLabel_Max_Points");
    } else {
        // This covers the position filter and also the kinds without bounds, for which the false
        // flag hides the group and the keys go unused.
        ShowBounds(bounds, "lgLabel_Min_Pos", "lgLabel_Max_Pos");
    }
    if (bounds) {
        Edit(kMinimumId).setText(QString::number(entry->GetMinimum()));
        Edit(kMaximumId).setText(QString::number(entry->GetMaximum()));
        dynamic_cast<QSpinBox*>(GetDlgItem(kMinimumUpDownId))->setValue(entry->GetMinimum());
        dynamic_cast<QSpinBox*>(GetDlgItem(kMaximumUpDownId))->setValue(entry->GetMaximum());
    }
    const bool classes = kind == CMergeResultEntry::kFilterClass;
    GetDlgItem(kClassLabelId)->setVisible(classes);
    ClassTree().setVisible(classes);
    if (classes) {
        RebuildClassTree();
        for (const std::string& name : entry->GetValues()) {
            CheckClass(name, true);
        }
    } else {
        // The timer serves the class tree alone, so it is stopped as soon as another kind is
        // shown.
        m_classRetry.stop();
    }
    m_filling = false;
}

// Collects class names from the merge's group and from the results concerned, then replaces the
// tree's contents while keeping the ticks by name. It attaches to each source it reads, so that
// later changes of competitors lead back here.
void CMergeSelectItemPage::RebuildClassTree() {
    // Attaching to a list already loaded tells of it at once.
    if (m_comm == nullptr || m_rebuilding) {
        return;
    }
    m_rebuilding = true;
    // The flag is saved and restored, not simply cleared, because ShowFilterControls calls this
    // while it is itself filling and still has controls to set afterwards.
    const bool wasFilling = m_filling;
    m_filling = true;
    // The ticks have to be read before the tree is cleared; they are set again by name further
    // down, and a name that is no longer listed is dropped.
    const std::vector<std::string> checked = ClassNames(true);
    std::vector<std::string> names;
    const uint32_t groupId = static_cast<uint32_t>(m_definition->GetGroupId());
    if (Cevent* group = m_comm->FindEvent(groupId)) {
        CCompetitorsObserver::Attach(group);
        AddClassesOf(*m_comm, groupId, names);
    }
    std::vector<uint32_t> targets;
    // With one filter for all, the classes of all results are offered; otherwise just those of the
    // current result.
    if (SameFilter().isChecked()) {
        for (size_t i = 0; i < m_definition->GetResultCount(); ++i) {
            targets.push_back(m_definition->GetResult(i)->GetId());
        }
    } else if (m_current.has_value()) {
        targets.push_back(*m_current);
    }
    bool rowsMissing = false;
    for (const uint32_t id : targets) {
        // An id is tried as a merge first and then as a run. One that matches neither adds no
        // names.
        if (CMerge* merge = m_comm->FindMerge(id)) {
            CMergeRowsObserver::Attach(merge);
            rowsMissing = merge->GetRowCount() == 0;
            CObjectVector<CBaseMergeRow>& rows = merge->GetRowOrder();
            for (size_t i = 0; i < rows.GetCount(); ++i) {
                if (const CBaseMergeRow* row = rows.GetAt(i)) {
                    names.push_back(row->GetClass());
                }
            }
        } else if (CRun* run = m_comm->FindRun(id)) {
            CCompetitorsObserver::Attach(run);
            AddClassesOf(*m_comm, id, names);
        }
    }
    QTreeWidget& tree = ClassTree();
    tree.clear();
    for (const std::string& name : MergeWizardRules::ClassNames(std::move(names))) {
        auto* item = new QTreeWidgetItem(&tree, {QString::fromStdString(name)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, m_comm->LookupNameIndex(name));
    }
    for (const std::string& name : checked) {
        CheckClass(name, true);
    }
    // The last merge looked at has no rows yet: look again a second later.
    if (rowsMissing && ClassTree().isVisible()) {
        m_classRetry.start();
    } else {
        m_classRetry.stop();
    }
    m_filling = wasFilling;
    m_rebuilding = false;
}

// Returns the names in the tree's order: the ticked ones, or the whole list when checkedOnly is
// false.
std::vector<std::string> CMergeSelectItemPage::ClassNames(bool checkedOnly) const {
    std::vector<std::string> names;
    const QTreeWidget& tree = ClassTree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *tree.topLevelItem(i);
        if (!checkedOnly || item.checkState(0) == Qt::Checked) {
            names.push_back(item.text(0).toStdString());
        }
    }
    return names;
}

// Sets the tick on the items whose text equals the name exactly; a name not in the tree changes
// nothing. Ticking sends itemChanged, so callers hold m_filling while they use it.
void CMergeSelectItemPage::CheckClass(const std::string& name, bool checked) {
    QTreeWidget& tree = ClassTree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem& item = *tree.topLevelItem(i);
        if (item.text(0).toStdString() == name) {
            item.setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Row changes trigger no rebuild here; rows that arrive late are picked up by the retry timer.
void CMergeSelectItemPage::OnMergeRowsChanged(int32_t, CMergeRowsSubject*, int64_t) {}

void CMergeSelectItemPage::OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) {
    // A hidden tree is left as it is, since ShowFilterControls rebuilds it when it next shows a
    // class filter.
    if (ClassTree().isVisible()) {
        RebuildClassTree();
    }
}

std::string CMergeSelectItemPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Run");
}

std::string CMergeSelectItemPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Run_Special");
}
