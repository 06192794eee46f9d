#pragma once

#include "console/decoders/DecoderActionList.h"
#include "console/ui/ZelListBox.h"

#include <cstdint>
#include <optional>

// The action list of the connect wizard's first page: one line per action of DecoderActionList,
// in key order. User interface thread.
class CDecoderGeneralActionList : public CZelListBox {
public:
    explicit CDecoderGeneralActionList(QWidget* parent = nullptr) : CZelListBox(parent) {}

    // The actions of the device kind for this server's appliance role.
    void Fill(uint8_t kind, int32_t role);
    // The role changed: the master's actions are appended or go. True when the lines changed.
    bool AddMasterActions(int32_t role);
    const DecoderActionList* Actions() const { return m_actions ? &*m_actions : nullptr; }

private:
    // One line per action of the model, none more.
    void SyncItems();

    std::optional<DecoderActionList> m_actions;
};
