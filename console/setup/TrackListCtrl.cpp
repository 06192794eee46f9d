/*
 * Ties a list view to a track model that holds the rows, so the view stores no track of its own.
 * Init must run first: it makes the model, sets up the columns and connects both directions of
 * selection. Model changes reach the view through the changed handler, and clicks reach the model
 * through the selection signal. Cell text is fetched from the model on request in FillItem.
 */
#include "console/setup/TrackListCtrl.h"

#include "console/setup/TrackListModel.h"
#include "console/ui/ZListItem.h"
#include "core/foundation/Languages.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

CTrackListCtrl::CTrackListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    SetRowSelection(QAbstractItemView::SingleSelection);
}

// Release runs in this body because saving the column set and emptying the rows need the base list
// still alive.
CTrackListCtrl::~CTrackListCtrl() {
    Release();
}

void CTrackListCtrl::Init(CRMComm& comm) {
    m_model = std::make_unique<TrackListModel>(comm);
    m_model->SetOwner(this);
    for (const TrackListModel::ColumnSpec& spec : TrackListModel::Columns()) {
        AddColumn(spec.id, CLanguages::CurrentText(spec.key), spec.key, {},
                  spec.right ? LVCFMT_RIGHT : LVCFMT_LEFT, spec.width, true);
    }
    LoadColumnSet(TrackListModel::kColumnSet);
    // Without a profile (or with a set that names none of them) every column shows.
    if (GetColumnCount() == 0) {
        for (const TrackListModel::ColumnSpec& spec : TrackListModel::Columns()) {
            ShowColumn(spec.id);
        }
    }
    // The row count is set before the redraw and the selection, since both work on row numbers of
    // the new list.
    m_model->SetChangedHandler([this](bool countChanged) {
        const int count = static_cast<int>(m_model->GetCount());
        const int selected = m_model->GetSelectedRow();
        if (countChanged) {
            SetItemCount(count);
        }
        if (count > 0) {
            RedrawItems(0, count - 1);
        }
        // The view's selection follows the model's, kept by track id.
        for (int row = 0; row < count; ++row) {
            SetRowSelected(row, row == selected);
        }
        if (m_selected) {
            m_selected();
        }
    });
    // The first selected row counts, and kNoRow stands for none. Comparing with the model's row
    // ends the loop between the two: a selection the view took over from the model changes nothing
    // here and tells no one.
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_model) {
            return;  // the rows are going with the control
        }
        int selected = TrackListModel::kNoRow;
        for (int row = 0; row < static_cast<int>(m_model->GetCount()); ++row) {
            if (IsRowSelected(row)) {
                selected = row;
                break;
            }
        }
        if (selected != m_model->GetSelectedRow()) {
            m_model->Select(selected);
            if (m_selected) {
                m_selected();
            }
        }
    });
}

void CTrackListCtrl::AttachAndFill() {
    if (m_model) {
        m_model->AttachAndFill();
    }
}

CBaseTrack* CTrackListCtrl::GetSelectedTrack() const {
    return m_model ? m_model->GetSelectedTrack() : nullptr;
}

// False before Init, after Release and for a row outside the list. The header's item data turns
// the sub-item into the column id that CellText switches on.
bool CTrackListCtrl::FillItem(ZListItem& item) const {
    if (!m_model || item.item < 0 || static_cast<size_t>(item.item) >= m_model->GetCount()) {
        return false;
    }
    item.text = m_model->CellText(static_cast<size_t>(item.item), GetHeaderItemData(item.subItem));
    return true;
}

// The column set is saved first, while the model still marks the control as set up. A second call
// finds no model and does nothing.
void CTrackListCtrl::Release() {
    if (m_model) {
        SaveColumnSet(TrackListModel::kColumnSet);
        m_model->Detach();
        m_model.reset();
        // The view lets its rows go without asking the model.
        SetItemCount(0);
    }
}
