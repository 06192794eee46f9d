/*
 * Shows the points schemes in a list and lets the user choose, create, edit or delete one. SetData
 * or TakeList supplies the scheme list before the dialog runs; OnInitDialog then builds the model
 * on it and connects the buttons. Changes made here and the callbacks of the scheme list end in
 * FillList, which refills the model, redraws the rows and selects the current scheme again. The
 * model exists only after OnInitDialog and only with a list, so the methods that use it check for
 * null.
 */
#include "console/championship/PointSchemesDialog.h"

#include "console/championship/PointSchemesListCtrl.h"
#include "console/championship/PointSchemesModel.h"
#include "console/championship/PointsEditDialog.h"
#include "console/championship/PointsSchemeList.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

constexpr const char* kListClass = "CPointSchemesListCtrl";
constexpr int kWidth = 300;
constexpr int kHeight = 215;
constexpr int kNameWidth = 120;

}  // namespace

// Runs before the base class is constructed, as its result is the base's argument. The list's
// control class is registered along with the template that names it, so the base can create that
// control.
unsigned CPointSchemesDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CPointSchemesListCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Select_Scheme_Dialog";
    dialog.rect = T::At(0, 0, kWidth, kHeight);
    // The positions mirror the margins: with a width of 300, Cancel starts at 243 and ends at 293,
    // leaving the same 7 units on the right as New has on the left.
    dialog.controls = {
        {-1, Kind::kGroupBox, "lgLabel_Point_Schemes", T::At(7, 7, kWidth - 14, 175)},
        {kListId, Kind::kCustom, "", T::At(14, 20, kWidth - 28, 155), 0, kListClass},
        {kNewId, Kind::kButton, "lgButton_New", T::At(7, 192, 50, 14)},
        {kEditId, Kind::kButton, "lgButton_Edit", T::At(61, 192, 50, 14)},
        {kDeleteId, Kind::kButton, "lgButton_Delete", T::At(115, 192, 50, 14)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", T::At(kWidth - 115, 192, 50, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", T::At(kWidth - 57, 192, 50, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CPointSchemesDialog::CPointSchemesDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

// The dialog may close before the schemes have arrived, and the override cursor belongs to the
// whole application, so it would outlive the dialog.
CPointSchemesDialog::~CPointSchemesDialog() {
    RestoreCursor();
}

void CPointSchemesDialog::SetData(CRMComm* comm, Championship::CPointsSchemeList* list,
                                  Championship::CPointsScheme* selected) {
    m_comm = comm;
    m_list = list;
    m_preselected = selected;
}

// Belongs before OnInitDialog, which binds the model to the list. m_ownedList is declared before
// m_model, so the model is destroyed first and does not outlast its list.
void CPointSchemesDialog::TakeList(std::unique_ptr<Championship::CPointsSchemeList> list) {
    m_ownedList = std::move(list);
    m_list = m_ownedList.get();
}

// Before OnInitDialog the mode is only stored, and the model receives it when it is built.
void CPointSchemesDialog::SetManageMode(bool manage) {
    m_manage = manage;
    if (m_model != nullptr) {
        m_model->SetManageMode(manage);
    }
}

Championship::CPointsScheme* CPointSchemesDialog::GetSelected() const {
    return m_model != nullptr ? m_model->GetSelected() : m_preselected;
}

int CPointSchemesDialog::DoModal() {
    return CZelDialog::DoModal();
}

// Usable only once the template's controls exist, as the result is dereferenced at once.
CPointSchemesListCtrl& CPointSchemesDialog::List() const {
    return *dynamic_cast<CPointSchemesListCtrl*>(GetDlgItem(kListId));
}

void CPointSchemesDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CPointSchemesListCtrl& list = List();
    list.InsertColumnUtf8(0, CLanguages::CurrentText("lgHeader_Name"), CZelListCtrl::LVCFMT_LEFT,
                          kNameWidth);
    list.InsertColumnUtf8(1, CLanguages::CurrentText("lgHeader_Points"), CZelListCtrl::LVCFMT_LEFT,
                          list.viewport()->width() - kNameWidth);
    // Qt delivers the mouse events of an item view to its viewport, so a filter on the list itself
    // would miss the double click.
    list.viewport()->installEventFilter(this);
    const std::pair<int, void (CPointSchemesDialog::*)()> commands[] = {
        {kNewId, &CPointSchemesDialog::OnNew},
        {kEditId, &CPointSchemesDialog::OnEdit},
        {kDeleteId, &CPointSchemesDialog::OnDelete}};
    for (const auto& [id, command] : commands) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, command] { (this->*command)(); });
        }
    }
    if (m_list == nullptr) {
        return;
    }
    m_model = std::make_unique<Championship::PointSchemesModel>(*m_list);
    m_model->SetManageMode(m_manage);
    m_model->SetSelected(m_preselected);
    list.SetModel(m_model.get());
    // Until the list has every scheme; a list that has them already is shown at once.
    if (!m_list->IsLoaded()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waiting = true;
    }
    FillList();
}

void CPointSchemesDialog::OnPointsSchemesLoaded() {
    RestoreCursor();
    FillList();
}

void CPointSchemesDialog::OnPointsSchemesChanged() {
    FillList();
}

void CPointSchemesDialog::FillList() {
    if (m_model == nullptr) {
        return;
    }
    // The model comes first, because Refresh takes the row count from it and the selected scheme
    // may have moved to another row.
    m_model->Fill();
    CPointSchemesListCtrl& list = List();
    list.Refresh();
    const int row = m_model->FindRow(m_model->GetSelected());
    if (row >= 0) {
        list.SetRowSelected(row, true);
        list.scrollTo(list.model()->index(row, 0));
        list.setFocus();
    }
}

// Returning true ends the handling of the double click here, so the list does not act on it as
// well.
bool CPointSchemesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List().viewport() && event->type() == QEvent::MouseButtonDblClick &&
        m_model != nullptr) {
        if (m_model->OnDoubleClick() == Championship::PointSchemesModel::Activation::kEdit) {
            OnEdit();
        } else {
            OnOK();
        }
        return true;
    }
    return CZelDialog::eventFilter(watched, event);
}

void CPointSchemesDialog::OnOK() {
    // When the model refuses the row, which is -1 with nothing selected, the dialog stays open.
    if (m_model != nullptr && !m_model->Accept(List().GetSelectedRow())) {
        return;
    }
    CZelDialog::OnOK();
}

void CPointSchemesDialog::OnNew() {
    Edit(nullptr);
}

void CPointSchemesDialog::OnEdit() {
    const int row = List().GetSelectedRow();
    // The test also keeps -1 from turning into a huge index in the cast.
    if (m_model != nullptr && row >= 0) {
        Edit(m_model->GetScheme(static_cast<size_t>(row)));
    }
}

void CPointSchemesDialog::Edit(Championship::CPointsScheme* scheme) {
    if (m_list == nullptr || m_model == nullptr) {
        return;
    }
    CPointsEditDialog editor(this);
    editor.SetData(m_comm, m_list);
    editor.SetScheme(scheme);
    if (editor.DoModal() == IDOK) {
        // Set before the refill, so that FillList finds the edited or new scheme and scrolls to
        // it.
        m_model->SetSelected(editor.GetScheme());
        FillList();
    }
}

void CPointSchemesDialog::OnDelete() {
    if (m_model != nullptr && m_model->Delete(List().GetSelectedRow())) {
        FillList();
    }
}

// Qt keeps override cursors on a stack. The flag pairs one restore with the one override; a second
// restore would remove a cursor set elsewhere.
void CPointSchemesDialog::RestoreCursor() {
    if (m_waiting) {
        m_waiting = false;
        QApplication::restoreOverrideCursor();
    }
}
