#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "server/appliance/SdkObjects.h"

// What the simulated appliance and its sessions hand each other: stored objects, the writes of a
// commit, and the deliveries a session turns into callbacks.
namespace simulator {

// One object of the appliance's lists with its user data. The revision orders the copies a
// session receives: a copy older than the one it holds is not applied.
struct StoredObject {
    SdkObject record;
    std::map<std::string, std::string> userData;
    uint64_t revision = 0;
};

// A session's write to one object, applied at its commit.
struct PendingWrite {
    SdkList list = SdkList::kDevice;
    int64_t id = -1;
    bool insert = false;
    bool remove = false;
    std::optional<SdkObject> record;
    // A value to set, or none to remove the key; in the order they were made.
    std::vector<std::pair<std::string, std::optional<std::string>>> userData;
};

struct ObjectsDelivery {
    SdkList list = SdkList::kDevice;
    int change = 0;
    std::vector<StoredObject> objects;
};

struct EventsDelivery {
    uint32_t events = 0;  // the event-data handle it belongs to
    SdkEventKind kind = SdkEventKind::kPassing;
    int change = 0;
    std::vector<SdkEvent> records;
};

struct StateDelivery {
    int state = 0;
};

struct ConnectDelivery {
    bool connected = false;
};

struct ApplianceDelivery {
    int change = 0;
    SdkAppliance appliance;
};

using Delivery = std::variant<ObjectsDelivery, EventsDelivery, StateDelivery, ConnectDelivery,
                              ApplianceDelivery>;

}  // namespace simulator
