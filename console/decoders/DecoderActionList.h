#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDMComm;

// The actions of the connect wizard's first page, which say which devices it lists: the
// configured ones, a best guess among them by the timeline's name, the devices the appliance
// sees without a configuration, and a host typed by hand. The last two need the appliance's
// master, so they come and go with this server's role. Widget-free; the page's action list
// shows it. User interface thread.
class DecoderActionList {
public:
    enum Key : int { kConfigured = 0, kSuggested = 1, kNotConfigured = 2, kManual = 3 };
    // The appliance role of this server that allows configuring devices.
    static constexpr int32_t kMasterRole = 1;

    struct Action {
        int key = kConfigured;
        std::string titleKey;
        std::string descriptionKey;
        int image = 0;  // of the shared record images
    };

    // What the device list shows for an action: devices of these classes in that list kind
    // whose name matches the filter, or, for a host typed by hand, no list at all.
    struct DeviceQuery {
        std::vector<uint8_t> deviceClasses;
        int listKind = 0;
        std::string filter;
        bool byHost = false;
    };

    // The device kind: 0 decoder, 1 controller, 2 Quarnet. The list starts with the actions of
    // the role.
    DecoderActionList(uint8_t kind, int32_t role);

    // The server's role changed: the master's actions are appended when it becomes master and
    // go when it stops being one. True when the actions changed.
    bool SetRole(int32_t role);

    // In key order.
    const std::vector<Action>& Actions() const { return m_actions; }
    bool Has(int key) const;
    // The action shown when the page opens, whatever stands above it.
    static int InitialAction() { return kConfigured; }

    // The devices the action lists; the timeline's name is the best guess's filter.
    DeviceQuery QueryFor(int key, const std::string& timelineName) const;

private:
    void Add(Action action);

    uint8_t m_kind;
    std::vector<Action> m_actions;
};
