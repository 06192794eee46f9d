/*
 * Lets the user give each class, or a group of combined classes, a points scheme and hands the
 * choice to the points object on leaving the page. The constructor fills the class rows at once
 * and asks for the schemes. When those have arrived, OnPointsSchemesLoaded applies the stored
 * assignment, which needs the schemes to turn names into objects. m_rows holds the assignment and
 * the list control only displays it, so changes go to m_rows first and a refresh follows. A wait
 * cursor stands from the request until the schemes are loaded.
 */
#include "console/championship/PointsSchemePage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/PointSchemesDialog.h"
#include "console/championship/Points.h"
#include "console/championship/PointsAssignmentListCtrl.h"
#include "console/championship/PointsSchemeList.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QItemSelectionModel>

#include <utility>
#include <vector>

namespace {

constexpr const char* kListClass = "CPointsAssignmentListCtrl";
constexpr int kClassWidth = 250;
constexpr int kSchemeWidth = 200;
constexpr uint8_t kLevelError = 10;

}  // namespace

unsigned CPointsSchemePage::RegisterTemplate() {
    // Registered ahead of the template, which names this class for its custom control.
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CPointsAssignmentListCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    page.controls = {
        {kListId, Kind::kCustom, "", T::At(10, 8, 350, 166), 0, kListClass},
        {kCombineId, Kind::kButton, "lgButton_Combine_Classes", T::At(10, 182, 100, 14)},
        {kLivePointsId, Kind::kCheckBox, "lgButton_LivePoints", T::At(120, 184, 240, 12)},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs while the base class's arguments are worked out, so the template is known
// before the dialog is built from it.
CPointsSchemePage::CPointsSchemePage(CWFComm* files, CRMComm* comm, CVxLogWriter* log,
                                     Championship::CPoints& points, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_files(files),
      m_comm(comm),
      m_log(log),
      m_points(points),
      m_images(CZelPng::LoadStrip(kClassImages, 16, 16)) {
    CPointsAssignmentListCtrl& list = List();
    list.InsertColumnUtf8(0, CLanguages::CurrentText("lgHeader_Class"), CZelListCtrl::LVCFMT_LEFT,
                          kClassWidth);
    list.InsertColumnUtf8(1, CLanguages::CurrentText("lgHeader_Points_Scheme"),
                          CZelListCtrl::LVCFMT_LEFT, kSchemeWidth);
    // The class key, kept for the row but never shown.
    list.InsertColumnUtf8(2, std::string(), CZelListCtrl::LVCFMT_LEFT, 0);
    list.setColumnHidden(2, true);
    list.SetImageList(&m_images);
    list.SetRows(&m_rows, [this](const std::string& name) {
        // Without a connection there are no names to look up, and -1 stands for none.
        return m_comm != nullptr ? m_comm->LookupNameIndex(name) : -1;
    });
    CombineButton().setEnabled(false);
    QObject::connect(&list, &QAbstractItemView::clicked, this, [this] { OnClickList(); });
    QObject::connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { UpdateCombineButton(); });
    QObject::connect(&CombineButton(), &QAbstractButton::clicked, this,
                     [this] { OnCombineClasses(); });
    FillClasses();
    // Without a file client or a log m_schemes stays null. The classes are still listed, but a
    // click on a row then opens nothing.
    if (m_files != nullptr && m_log != nullptr) {
        m_schemes = std::make_unique<Championship::CPointsSchemeList>(*m_files, *m_log, this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Set before the request, so that whatever ends the wait, be it the loaded schemes, a
        // failed request or the destructor, takes back exactly one override cursor.
        m_waiting = true;
        if (!m_schemes->RequestFileList()) {
            RestoreCursor();
        }
    }
}

CPointsSchemePage::~CPointsSchemePage() {
    // The override cursor belongs to the whole application and would outlast a page closed while
    // still loading.
    RestoreCursor();
}

CPointsAssignmentListCtrl& CPointsSchemePage::List() const {
    return *dynamic_cast<CPointsAssignmentListCtrl*>(GetDlgItem(kListId));
}

QAbstractButton& CPointsSchemePage::CombineButton() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kCombineId));
}

QAbstractButton& CPointsSchemePage::LivePointsBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kLivePointsId));
}

void CPointsSchemePage::FillClasses() {
    const uint32_t id = m_points.GetId();
    const bool merge = (id & Championship::CPoints::kMergeFlag) != 0;
    // The id of a merge does not name a run, so no run is looked up for it and the live points box
    // starts unchecked.
    const CRun* run = m_comm != nullptr && !merge ? m_comm->FindRun(id) : nullptr;
    // Only a run's points are kept current by the server.
    LivePointsBox().setVisible(!merge);
    // The box starts checked when the run already has data blocks.
    LivePointsBox().setChecked(run != nullptr && !run->GetDataBlocks().empty());
    m_rows.Fill(m_comm != nullptr ? Championship::PointsAssignmentRows::ClassesOf(*m_comm, id)
                                  : std::vector<std::string>(),
                CLanguages::CurrentText("lgLabel_Use_one_scheme"),
                CLanguages::CurrentText("lgLabel_Select_a_scheme_per_class"));
    RefreshSchemeTexts();
}

void CPointsSchemePage::OnPointsSchemesLoaded() {
    RestoreCursor();
    // Only now can the stored scheme names be resolved; before this FindByName would have nothing
    // to find.
    ApplyStoredAssignment();
    RefreshSchemeTexts();
}

void CPointsSchemePage::ApplyStoredAssignment() {
    if (m_comm == nullptr || m_schemes == nullptr) {
        return;
    }
    const auto unreadable = [this](uint32_t id) {
        if (m_log != nullptr) {
            m_log->WriteLog("points",
                            "The stored points assignment of " + std::to_string(id) +
                                " is not XML and is passed over",
                            kLevelError, 0);
        }
    };
    const std::string stored =
        Championship::PointsAssignmentRows::StoredAssignment(*m_comm, m_points.GetId(), unreadable);
    Championship::CPointsSchemeList& schemes = *m_schemes;
    // The row model knows schemes only through this lookup, which gives null for a name that no
    // loaded scheme has.
    m_rows.ApplyAssignment(
        stored, [&schemes](const std::string& name) { return schemes.FindByName(name); });
}

void CPointsSchemePage::RefreshSchemeTexts() {
    List().Refresh();
    UpdateCombineButton();
}

void CPointsSchemePage::UpdateCombineButton() {
    // Combining takes at least two rows. With one row or none selected the button is disabled.
    CombineButton().setEnabled(List().GetSelectedRows().size() > 1);
}

void CPointsSchemePage::AssignScheme(size_t row, Championship::CPointsScheme* scheme) {
    m_rows.SetScheme(row, scheme);
    RefreshSchemeTexts();
}

void CPointsSchemePage::OnClickList() {
    const std::vector<int> selected = List().GetSelectedRows();
    // A click that leaves several rows selected opens no dialog, so rows can be gathered for
    // combining.
    if (selected.size() != 1 || m_schemes == nullptr ||
        !m_rows.TakesScheme(static_cast<size_t>(selected.front()))) {
        return;
    }
    const auto row = static_cast<size_t>(selected.front());
    CPointSchemesDialog dialog(this);
    // The dialog gets the page's own scheme list, so the scheme it returns is owned by m_schemes
    // and can be kept in the row. The row's present scheme is passed along with it.
    dialog.SetData(m_comm, m_schemes.get(), m_rows.GetRows()[row].scheme);
    dialog.SetManageMode(false);
    if (dialog.DoModal() == IDOK && dialog.GetSelected() != nullptr) {
        AssignScheme(row, dialog.GetSelected());
        return;
    }
    // Redrawn even without a choice, since the dialog worked on the same scheme list.
    List().Refresh();
}

void CPointsSchemePage::OnCombineClasses() {
    if (ZServices::MessageBox().Show(this, CLanguages::CurrentText("lgMsgGeneral_Combine_Classes"),
                                     CLanguages::CurrentText("lgTitle_Combine_Classes"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    std::vector<size_t> rows;
    for (const int row : List().GetSelectedRows()) {
        rows.push_back(static_cast<size_t>(row));
    }
    const int combined = m_rows.Combine(rows);
    // A negative result means nothing was combined, and the selection stays as it was.
    if (combined < 0) {
        return;
    }
    // The returned number counts rows after combining, so the list is refreshed before that row is
    // selected. The old selection is cleared because its row numbers belong to the former rows.
    List().Refresh();
    List().clearSelection();
    List().SetRowSelected(combined, true);
    // With a single row now selected, this also disables the combine button.
    RefreshSchemeTexts();
}

bool CPointsSchemePage::OnLeavePage() {
    const bool run = (m_points.GetId() & Championship::CPoints::kMergeFlag) == 0;
    // For a merge, live points are handed over as false whatever the hidden box holds.
    m_rows.HandTo(m_points, run && LivePointsBox().isChecked());
    // Leaving is not refused, even when classes have no scheme yet.
    return true;
}

std::string CPointsSchemePage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Points_Scheme_Page");
}

std::string CPointsSchemePage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Points_Scheme_Page_Special");
}

void CPointsSchemePage::RestoreCursor() {
    // The flag makes repeated calls harmless: Qt stacks override cursors, and a second restore
    // would take away one set by other code.
    if (m_waiting) {
        m_waiting = false;
        QApplication::restoreOverrideCursor();
    }
}
