/*
 * Records what the connector sends to its clients as id and payload bytes, in one list in sending
 * order, so that a test can look at it afterwards. Sends to all clients and to onboard clients
 * share that list and differ by a flag. The log queries match whole lines, not parts of them,
 * against those the logging module collected. Nothing here empties either list.
 */
#pragma once

#include "core/kernel/Message.h"
#include "server/app/KTXConnectorInterface.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/appliance/LoggingModule.h"

#include <cstdint>
#include <string>
#include <vector>

// Module 3 as the appliance connector sees it: its settings and log, and what it sends to its
// clients.
class ConnectorOwner : public CKTXConnectorInterface::Owner {
public:
    struct Sent {
        uint16_t id;
        Bytes payload;
        bool onboardClientsOnly = false;
    };
    void SendToClients(const CMessage& message) override {
        sent.push_back({message.GetId(), Content(message)});
    }
    void SendToOnboardClients(const CMessage& message) override {
        // The third value sets onboardClientsOnly; the other send leaves it at its default, false.
        sent.push_back({message.GetId(), Content(message), true});
    }
    CBaseModule& GetModule() override { return module; }
    std::vector<Sent> SentWith(uint16_t id) const {
        std::vector<Sent> found;
        for (const Sent& message : sent) {
            if (message.id == id) {
                found.push_back(message);
            }
        }
        return found;
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : module.lines) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }
    size_t CountLogged(const std::string& text) const {
        size_t count = 0;
        for (const auto& line : module.lines) {
            count += line.text == text ? 1 : 0;
        }
        return count;
    }

    LoggingModule module;
    std::vector<Sent> sent;
};
