/*
 * Lets the operator choose which of the importer's rows to import. The list gets callbacks that
 * read text, colours and check marks from m_picker rather than rows of its own, so a change goes
 * to the picker first and Redraw follows it. Clicks, the context menu, the two buttons and the
 * header all take this path. ActivatePage sets the row count each time the page becomes current,
 * and OnLeavePage runs the import of the chosen rows.
 */
#include "console/exchange/ImportCompetitorCreatePage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ImportColumnChoices.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportRowList.h"
#include "console/ui/CheckImages.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QHeaderView>

#include <utility>

namespace {

constexpr char kListClass[] = "CImportCompetitorCreateList";
constexpr int kColumnWidth = 80;

}  // namespace

// Called while the constructor's arguments for the base class are evaluated, so the control class
// and the template are registered before the base class receives the id. It has to be static
// because no page object exists yet at that point.
unsigned CImportCompetitorCreatePage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CImportRowList(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Select_Competitors", 10, 2, 350, 10),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(10, 14, 350, 170), 0, kListClass},
        At(kSelectAllId, Kind::kButton, "lgButton_Select_All", 10, 190, 80, 14),
        At(kDeselectAllId, Kind::kButton, "lgButton_Deselect_All", 94, 190, 80, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorCreatePage::CImportCompetitorCreatePage(CRMComm* comm, CImportCompetitor& importer,
                                                         ImportWizardRoad& road, QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kCreate, comm, importer, road,
                            parent),
      m_picker(importer),
      m_images(CheckImages()) {}

// The cast result is dereferenced unchecked: the template must hold a control with kListId, and
// the factory registered for kListClass must create a CImportRowList.
CImportRowList& CImportCompetitorCreatePage::List() const {
    return *dynamic_cast<CImportRowList*>(GetDlgItem(kListId));
}

void CImportCompetitorCreatePage::OnInitDialog() {
    CImportCompetitorPage::OnInitDialog();
    CImportRowList& list = List();
    // The captions are the column page's: the event's field names for the additional texts.
    ImportColumnChoices captions(m_importer);
    if (m_comm != nullptr) {
        captions.ReadFieldNames(*m_comm);
    }
    for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
        list.InsertColumnUtf8(static_cast<int>(c), captions.Caption(c), 0, kColumnWidth);
    }
    // The list gets a pointer to m_images, which is why the images are a member and not a local.
    // The last rule below picks from them by index: 1 for a chosen row, 0 for the others.
    list.SetImageList(&m_images);
    list.SetRules(
        [this](int row, int column) {
            return m_picker.Cell(static_cast<size_t>(row), static_cast<size_t>(column));
        },
        [this](int row) {
            const ImportRowPicker::Colors colors = m_picker.RowColors(static_cast<size_t>(row));
            return std::pair<uint32_t, uint32_t>{colors.text, colors.back};
        },
        [this](int row) { return m_picker.IsChosen(static_cast<size_t>(row)) ? 1 : 0; });
    // Works on the list's whole selection, not on the row under the mouse: with rows 2 and 5
    // selected, one click passes both to the picker.
    const auto toggle = [this] {
        m_picker.Toggle(List().GetSelectedRows());
        Redraw();
    };
    QObject::connect(&list, &QAbstractItemView::clicked, this, toggle);
    QObject::connect(&list, &QAbstractItemView::doubleClicked, this, toggle);
    // Qt emits customContextMenuRequested only under this policy.
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area such as this list, Qt gives the position in viewport coordinates, so
        // the viewport does the mapping. Mapping from the list itself would shift the menu by the
        // height of the header.
        const QPoint global = List().viewport()->mapToGlobal(at);
        OnListMenu({global.x(), global.y()});
    });
    QObject::connect(list.horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int column) { OnHeaderClick(column); });
    for (const auto& [id, chosen] : {std::pair{kSelectAllId, true}, {kDeselectAllId, false}}) {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const bool all = chosen;
        QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(id)), &QAbstractButton::clicked,
                         this, [this, all] {
                             m_picker.ChooseAll(all);
                             Redraw();
                         });
    }
}

void CImportCompetitorCreatePage::OnListMenu(ZPoint screenPoint) {
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kSelectCommand, CLanguages::CurrentText("lgMenu_Select")),
        ZMenuItem::Command(kDeselectCommand, CLanguages::CurrentText("lgMenu_Deselect"))};
    // The menu's result is the command itself. A value other than the two commands, as when
    // nothing is picked, leaves the rows alone. Unlike a click, which toggles, a command passes
    // one state for the whole selection.
    const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint);
    if (command == kSelectCommand || command == kDeselectCommand) {
        m_picker.Choose(List().GetSelectedRows(), command == kSelectCommand);
        Redraw();
    }
}

void CImportCompetitorCreatePage::OnHeaderClick(int column) {
    // A negative column would become a huge index in the cast to size_t below.
    if (column < 0) {
        return;
    }
    // Sorting comes first because IsAscending, read below for the indicator, must tell the
    // direction of this sort and not of the previous one.
    m_picker.SortBy(static_cast<size_t>(column));
    QHeaderView* header = List().horizontalHeader();
    header->setSortIndicatorShown(true);
    // The header draws Qt's descending order as the up mark.
    header->setSortIndicator(column,
                             m_picker.IsAscending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    Redraw();
}

void CImportCompetitorCreatePage::Redraw() {
    // The second argument is the last row, not a count: 10 rows give 0 to 9, and an empty picker
    // gives -1.
    List().RedrawItems(0, static_cast<int>(m_picker.GetRowCount()) - 1);
}

void CImportCompetitorCreatePage::ActivatePage(bool current) {
    if (current) {
        // The count cannot be fixed in OnInitDialog, since earlier pages can still load other rows
        // into the importer.
        List().SetItemCount(static_cast<int>(m_picker.GetRowCount()));
    }
}

bool CImportCompetitorCreatePage::OnLeavePage() {
    return m_picker.Import();
}
