/*
 * Keeps the list's lines in step with the action model: Fill and AddMasterActions change the model
 * first, then SyncItems carries the difference over.
 */
#include "console/decoders/DecoderGeneralActionList.h"

#include "console/decoders/DecoderGeneralActionListItem.h"
#include "core/foundation/Languages.h"

#include <memory>

void CDecoderGeneralActionList::Fill(uint8_t kind, int32_t role) {
    DeleteAllItems();
    m_actions.emplace(kind, role);
    SyncItems();
}

bool CDecoderGeneralActionList::AddMasterActions(int32_t role) {
    // Without a model, before the first Fill, there is nothing a role could change.
    if (!m_actions || !m_actions->SetRole(role)) {
        return false;
    }
    SyncItems();
    return true;
}

void CDecoderGeneralActionList::SyncItems() {
    // Runs from the end, so a removal doesn't shift the indexes still to be visited.
    for (int index = GetItemCount() - 1; index >= 0; --index) {
        const int key = GetItemKey(index);
        if (!m_actions->Has(key)) {
            RemoveItem(GetItem(index));
        }
    }
    for (const DecoderActionList::Action& action : m_actions->Actions()) {
        if (FindItem(action.key) == nullptr) {
            AddItem(std::make_unique<CDecoderGeneralActionListItem>(
                action.key, CLanguages::CurrentText(action.titleKey),
                CLanguages::CurrentText(action.descriptionKey), action.image));
        }
    }
}
