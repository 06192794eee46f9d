/*
 * Puts field definitions into the store and reads back what subscribed clients receive. A test
 * subscribes a client, delivers messages, then checks the update ids or reads the client's mirror
 * through the free functions. Subscribing and taking updates share one index into the loopback's
 * list of server messages, and both move it to the end, so updates a test still needs must be
 * taken before the next subscription.
 */
#include "tests/server/views/StoreViewFixture.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseField.h"

namespace {

ServerForms::FullDataSet ClubRace() {
    ServerForms::FullDataSet set;
    set.events = {{StoreViews::kEvent, "Club race"}};
    return set;
}

}  // namespace

StoreViewFixture::StoreViewFixture() : StoreViews(ClubRace()) {}

void StoreViewFixture::AddField(uint32_t kind, const std::string& key, const std::string& name) {
    Deliver(DM_AddField, [&](CVxBuffer& buffer) {
        // The position goes into the buffer before the field; only its kind is set, the rest keeps
        // its defaults.
        DMFieldPosition position;
        position.kind = kind;
        position.WriteTo(buffer, false);
        CBaseField field;
        field.SetCaption(key);
        field.SetFieldName(name);
        field.SetSize1(70);
        WriteVxObject(buffer, field);
    });
}

CVxView* StoreViewFixture::SubscribeClient(const std::string& name, const CParameters& parameters) {
    CVxView* view = Loopback().AddClient().Subscribe(name, parameters, &m_observer);
    // Skips what the subscription itself made the server send, so TakeUpdates starts with later
    // changes.
    m_seenMessages = Loopback().GetServerMessages().size();
    return view;
}

std::vector<uint16_t> StoreViewFixture::TakeUpdates() {
    std::vector<uint16_t> ids;
    const auto& messages = Loopback().GetServerMessages();
    for (size_t index = m_seenMessages; index < messages.size(); ++index) {
        const uint16_t id = messages[index]->GetId();
        // Four consecutive ids, one for each kind: kind 2 has 0x8024 + 2 = 0x8026. Other messages
        // are left out but still count as seen.
        if (id >= RM_ViewAllRows && id <= RM_ViewAllRows + 3) {
            ids.push_back(id);
        }
    }
    m_seenMessages = messages.size();
    return ids;
}

namespace mirror {

std::vector<std::string> ColumnKeys(const CVxView& view) {
    std::vector<std::string> keys;
    for (size_t index = 0; index < view.GetColumnCount(); ++index) {
        keys.push_back(view.GetColumn(index)->GetKey());
    }
    return keys;
}

std::vector<uint32_t> RowIds(const CVxView& view) {
    std::vector<uint32_t> ids;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        ids.push_back(static_cast<uint32_t>(row->GetId()));
    }
    return ids;
}

std::vector<std::string> Texts(const CVxView& view, const std::string& key) {
    std::vector<std::string> texts;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        const CVxViewCell* cell = view.GetCellByColumnName(row, key);
        // A missing cell still adds an entry, so the list stays in step with RowIds.
        texts.push_back(cell != nullptr ? cell->GetText() : std::string());
    }
    return texts;
}

std::string Text(const CVxView& view, uint32_t rowId, const std::string& key) {
    // The cast keeps the bits: id 0xFFFFFFFE is looked up as -2, and RowIds casts back. A missing
    // row and a missing cell both give an empty text.
    const CVxViewRow* row = view.FindRow(static_cast<int32_t>(rowId));
    const CVxViewCell* cell = row != nullptr ? view.GetCellByColumnName(row, key) : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

std::vector<std::vector<std::string>> AllTexts(const CVxView& view) {
    std::vector<std::vector<std::string>> rows;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        std::vector<std::string>& texts = rows.emplace_back();
        for (size_t index = 0; index < row->GetCellCount(); ++index) {
            texts.push_back(row->GetCell(static_cast<int32_t>(index))->GetText());
        }
    }
    return rows;
}

}  // namespace mirror
