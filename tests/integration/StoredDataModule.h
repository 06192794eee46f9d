#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class CRMComm;

// The reader of what a server stores: the console module of the stored data reader program, a
// client of the result manager with its own store, as any console has. Told "read", it waits for
// the server's full data set, opens the competitors of every event (the competitor database too)
// and of every run and the announcements of every run, and once all of them have arrived writes
// every record as lines of one field each,
//   "<kind> <key> <field> <value>"
// kind: track, timeline, section, record, event, run, competitor, announcement, setting,
// translation; key: the record's id, prefixed by its owner's id and a slash for the records an
// owner holds (a track's timelines, an event's or run's competitors); values on one line, a line
// break written as "\n" and a backslash as "\\". Then "read-done <records>", or "read-failed
// <why>". Everything runs on the container's thread; the line sink takes lines from it.
class CStoredDataModule : public CBaseModule,
                          public CRMCommObserver,
                          public CCompetitorsObserver,
                          public CAnnouncementsObserver {
public:
    static constexpr uint16_t kModuleId = 0x0038;
    static constexpr const char* kName = "Main Module";

    using LineSink = std::function<void(std::string_view line)>;

    explicit CStoredDataModule(LineSink sink);
    ~CStoredDataModule() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                int64_t requestNumber) override;

    // A value as the lines carry it: on one line.
    static std::string Escape(const std::string& value);

private:
    // Opens every list the lines need; false until the data set is there.
    bool OpenLists();
    void WriteAll();
    void Field(const std::string& kind, const std::string& key, const std::string& field,
               const std::string& value);
    void WriteCompetitors(uint32_t ownerId);

    LineSink m_sink;
    std::unique_ptr<CRMComm> m_rm;
    bool m_reading = false;
    bool m_opened = false;
    // The lists opened and not yet arrived.
    std::set<const void*> m_awaited;
    size_t m_records = 0;
};
