/*
 * Shows the events of a record store in a combo box and turns the operator's choice back into an
 * event. SetData attaches the box to the store's notifications and fills it; later notifications
 * lead back to Fill, which rebuilds all lines. Lines carry the event's id as item data, and that
 * id, not the line number, links a choice to its event across a refill.
 */
#include "console/controls/RMEventComboBox.h"

#include "console/controls/EventComboFiller.h"
#include "console/controls/RecordComboLines.h"
#include "console/controls/RecordStripImages.h"
#include "console/ui/ZelDialog.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"

CRMEventComboBox::CRMEventComboBox(QWidget* parent) : CUTF8ComboBoxEx(parent) {}

CRMEventComboBox::~CRMEventComboBox() = default;

void CRMEventComboBox::SetData(CBaseDataCommInterface* data) {
    m_data = data;
    if (m_data == nullptr) {
        return;
    }
    CTracksObserver::Attach(m_data);
    CEventsObserver::Attach(m_data);
    SetDroppedWidth(kDroppedWidth);
    SetImageList(RecordStripImages::Load(RecordStripImages::kEventStrip));
    Fill();
}

CRMEventComboBox* CRMEventComboBox::InPlaceOf(CZelDialog& dialog, int id) {
    auto* box = new CRMEventComboBox(&dialog);
    // The geometry is read before the placeholder is deleted, and the id is given to the box
    // afterwards, so the two do not share it.
    if (QWidget* placeholder = dialog.GetDlgItem(id)) {
        const QRect place = placeholder->geometry();
        box->setGeometry(place.x(), place.y(), place.width(), box->sizeHint().height());
        delete placeholder;
    }
    CZelDialog::SetControlId(box, id);
    return box;
}

void CRMEventComboBox::SelectEvent(const CBaseEvent* event) {
    if (event == nullptr) {
        SetCurSel(0);
        return;
    }
    const int line = findData(QVariant::fromValue<qlonglong>(event->GetId()));
    if (line >= 0 && line != GetCurSel()) {
        SetCurSel(line);
    }
}

CBaseEvent* CRMEventComboBox::TakeChoice(int index) {
    // Steps over headers and moves the visible selection along: with a header at 0 and an event at
    // 1, choosing 0 selects 1. A header with nothing below it clears the selection.
    while (index >= 0 && index < GetCount() &&
           GetItemData(index) == EventComboFiller::kHeaderData) {
        ++index;
        SetCurSel(index < GetCount() ? index : -1);
        index = GetCurSel();
    }
    if (index < 0 || index >= GetCount() || m_data == nullptr) {
        return nullptr;
    }
    const int64_t id = GetItemData(index);
    // Negative item data names no event and must not reach the cast, which would turn -1 into the
    // id 0xFFFFFFFF.
    return id >= 0 ? m_data->FindEvent(static_cast<uint32_t>(id)) : nullptr;
}

void CRMEventComboBox::OnTracksChanged(int32_t, CBaseTrack* track, int64_t) {
    if (track != nullptr) {
        Fill();
    }
}

void CRMEventComboBox::OnEventsChanged(int32_t, CBaseEvent* event, int64_t) {
    // A null event refills too; an event with a parent is no line of this box and is ignored.
    if (event == nullptr || event->GetParentId() == CBaseEvent::kNoId) {
        Fill();
    }
}

void CRMEventComboBox::Fill() {
    if (m_data == nullptr) {
        return;
    }
    // The choice is read before Show replaces the lines. An event that is gone from the store or
    // from the new lines leaves selected at -1.
    const int64_t chosen = GetItemData(GetCurSel());
    const CBaseEvent* remembered =
        chosen >= 0 ? m_data->FindEvent(static_cast<uint32_t>(chosen)) : nullptr;
    const std::vector<RecordComboLine> lines = EventComboFiller::Fill(*m_data);
    int selected = -1;
    for (size_t i = 0; remembered != nullptr && i < lines.size(); ++i) {
        if (lines[i].itemData == static_cast<int64_t>(remembered->GetId())) {
            selected = static_cast<int>(i);
        }
    }
    RecordComboLines::Show(*this, lines, EventComboFiller::kHeaderData, selected);
    setEnabled(!lines.empty());
}
