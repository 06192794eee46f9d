/*
 * Fills a list box with the four decisions about an unrelated transponder and lays a number edit
 * over it. The edit is a child of the viewport and not a list item, so its position is computed
 * from the item's index and the fixed item height, first in InitActions and again on each resize.
 */
#include "console/timing/UnrelatedActionList.h"

#include "console/timing/UnrelatedActionListItem.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZFontSpec.h"

#include <QFont>

#include <memory>

namespace {

struct Action {
    int key;
    const char* title;
    const char* explanation;
};

constexpr Action kActions[] = {
    {UnrelatedQueue::kLink, "lgLabel_Unrelated_Select_Competitor",
     "lgLabel_Unrelated_Select_Competitor_Extra"},
    {UnrelatedQueue::kCreate, "lgLabel_Unrelated_Create_Competitor",
     "lgLabel_Unrelated_Create_Competitor_Extra"},
    {UnrelatedQueue::kKeepOnResults, "lgLabel_Unrelated_On_Results",
     "lgLabel_Unrelated_On_Results_Extra"},
    {UnrelatedQueue::kKeepUnrelated, "lgLabel_Keep_Unrelated", "lgLabel_Keep_Unrelated_Extra"},
};

}  // namespace

CUnrelatedActionList::CUnrelatedActionList(QWidget* parent) : CZelListBox(parent) {}

void CUnrelatedActionList::InitActions() {
    // The edit doubles as the mark that the list is filled; a second call would otherwise add the
    // four lines again.
    if (m_number != nullptr) {
        return;
    }
    for (const Action& action : kActions) {
        AddItem(std::make_unique<CUnrelatedActionListItem>(
            action.key, CLanguages::CurrentText(action.title),
            CLanguages::CurrentText(action.explanation)));
    }
    m_number = new CUTF8Edit(viewport());
    CZelDialog::SetControlId(m_number, kNumberEditId);
    m_number->setMaxLength(static_cast<int>(UnrelatedQueue::kMaxNumber));
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        m_number->setFont(styles->GetNormalFont().ToQFont());
    }
    PlaceNumberEdit();
    m_number->show();
}

void CUnrelatedActionList::resizeEvent(QResizeEvent* event) {
    CZelListBox::resizeEvent(event);
    PlaceNumberEdit();
}

void CUnrelatedActionList::PlaceNumberEdit() {
    if (m_number == nullptr) {
        return;
    }
    // Beside the explanation of quick creation, which stands first.
    const int width = viewport()->width();
    // The list is asked for the index, as its items sort by key and not by their order in
    // kActions. Index 1 would give a top of 65 and an edit from 75 to 95.
    const int top = FindItemIndex(UnrelatedQueue::kCreate) * CUnrelatedActionListItem::kHeight;
    m_number->setGeometry(width - 50, top + 10, 40, 20);
}
