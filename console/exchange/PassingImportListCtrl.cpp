/*
 * Shows the importer's passings as list rows without copying them: cell texts, pictures and
 * colours are fetched from the importer by row index when the list asks for them. Init must
 * therefore run once reading has finished, and the importer must outlive its use here. The column
 * rules and cell contents come from PassingImportPages.
 */
#include "console/exchange/PassingImportListCtrl.h"

#include "console/exchange/PassingImport.h"
#include "console/exchange/PassingImportPages.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "core/model/DefaultTimeDecimals.h"

#include <QAbstractItemView>

namespace {

// The passing-time decimals among the console's default time decimals.
constexpr size_t kPassingTimeDecimals = 1;

}  // namespace

CPassingImportListCtrl::CPassingImportListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_images(CZelPng::LoadStrip(kQualityImages, 16, 16)) {
    SetImageList(&m_images);
    // The list only shows the passings: a highlight would suggest a choice there is not.
    SetRowSelection(QAbstractItemView::NoSelection);
}

CPassingImportListCtrl::~CPassingImportListCtrl() {
    // A list that was never initialised has no columns, and saving it would overwrite the stored
    // layout with an empty one.
    if (!Columns().GetColumns().empty()) {
        SaveColumnSet(PassingImportPages::kColumnSet);
    }
}

void CPassingImportListCtrl::Init(const CPassingImport* importer) {
    m_importer = importer;
    // Columns are added only the first time; a further call just changes the importer and the row
    // count. The saved layout is loaded after the defaults exist, as it applies to them.
    if (Columns().GetColumns().empty()) {
        for (int id = 0; id < PassingImportPages::kColumnCount; ++id) {
            const PassingImportPages::ColumnSpec& spec = PassingImportPages::ColumnOf(id);
            AddColumn(id, CLanguages::CurrentText(spec.name), spec.name, {}, spec.format,
                      spec.width, true);
        }
        LoadColumnSet(PassingImportPages::kColumnSet);
    }
    SetItemCount(importer != nullptr ? static_cast<int>(importer->GetPassings().size()) : 0);
}

bool CPassingImportListCtrl::FillItem(ZListItem& item) const {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (m_importer == nullptr || item.item < 0 ||
        static_cast<size_t>(item.item) >= m_importer->GetPassings().size()) {
        return false;
    }
    const CBasePassing& passing = m_importer->GetPassings()[static_cast<size_t>(item.item)];
    // CellText and the quality test work on column ids, so the subitem index is translated first.
    const int column = GetHeaderItemData(item.subItem);
    if (column == PassingImportPages::kQuality) {
        item.image = PassingImportPages::QualityImage(passing);
    }
    item.text = PassingImportPages::CellText(
        passing, column, static_cast<unsigned>(GetDefaultTimeDecimals(kPassingTimeDecimals)));
    return true;
}

int CPassingImportListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // The base colours come first and remain for a row outside the passings. The window is tested
    // at each call, so a changed window shows at the next repaint.
    CZelListCtrl::GetItemColors(draw);
    if (m_importer != nullptr && draw.item >= 0 &&
        static_cast<size_t>(draw.item) < m_importer->GetPassings().size()) {
        const CBasePassing& passing = m_importer->GetPassings()[static_cast<size_t>(draw.item)];
        draw.clrText = PassingImportPages::TextColor(m_importer->IsInTimeWindow(passing));
        draw.clrTextBk = PassingImportPages::kBackground;
    }
    return 0;
}
