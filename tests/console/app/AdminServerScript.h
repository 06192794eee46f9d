#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMessage;
class CVxBuffer;

// A timing server as the administration console's clients see it, played by the test: its
// data manager (module 4) and result manager (module 5) greet, send the full data set, the view
// list and the list messages, built from the records given. Every message comes from the
// server's process and goes to `deliver` (a client's own HandleMessage or its module's).
class AdminServerScript {
public:
    static constexpr uint16_t kDataManager = 4;
    static constexpr uint16_t kResultManager = 5;
    static constexpr uint32_t kProcess = 77;
    static constexpr uint32_t kNoParent = 0xFFFFFFFF;

    struct Track {
        uint32_t id;
        std::string name;
        uint8_t flags = 0;
    };
    struct Event {
        uint32_t id;
        std::string name;
        uint32_t parentId = kNoParent;
        uint32_t trackId = 1;
        uint8_t flags = 0;
        uint32_t startDate = 0;
    };
    struct Run {
        uint32_t id;
        uint32_t groupId;
        uint32_t flags = 0;
        // Marks the run's starting grid as made.
        bool gridCreated = false;
    };
    struct Merge {
        uint32_t id;
        std::string name;
        uint32_t eventId;
        uint8_t flags = 0;
    };
    struct Data {
        std::vector<Track> tracks;
        std::vector<Event> events;
        std::vector<Run> runs;
        std::vector<Merge> merges;
        std::vector<std::pair<uint32_t, std::string>> translations;  // id, text
        std::vector<std::pair<std::string, std::string>> settings;
    };

    using Deliver = std::function<void(CMessage&)>;
    using Write = std::function<void(CVxBuffer&)>;

    AdminServerScript(ComputerId computer, Deliver deliver)
        : m_computer(computer), m_deliver(std::move(deliver)) {}

    ComputerId GetComputer() const { return m_computer; }
    // A message of the module with the payload written, read position at its start.
    std::unique_ptr<CMessage> Message(uint16_t module, uint16_t id, const Write& write) const;
    void Send(uint16_t module, uint16_t id, const Write& write);
    // The module answers a store's greeting.
    void Greet(uint16_t module);
    // The module's full data set.
    void SendDataSet(uint16_t module, const Data& data);
    // The result manager's view list, which makes a result-manager client's data ready.
    void SendViewList(const std::vector<std::string>& names);
    // The module's greeting answer, full data set and, for module 5, the view list.
    void Connect(uint16_t module, const Data& data);

    // The list forms: a count, then the records (tracks with their three empty lists, runs with
    // their empty ranges).
    static void WriteTracks(CVxBuffer& buffer, const std::vector<Track>& tracks);
    static void WriteEvents(CVxBuffer& buffer, const std::vector<Event>& events);
    static void WriteRuns(CVxBuffer& buffer, const std::vector<Run>& runs);
    static void WriteMerges(CVxBuffer& buffer, const std::vector<Merge>& merges);

private:
    ComputerId m_computer;
    Deliver m_deliver;
};
