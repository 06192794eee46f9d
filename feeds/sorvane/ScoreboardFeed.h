#pragma once

#include "feeds/module/DataFeed.h"

#include <chrono>
#include <cstdint>
#include <memory>

class COutputStreamSorvane;
class CSorvInfoBase;
class CSorvPassings;
class CSorvRaceQual;

// The scoreboard feed: one run in Sorvane records on TCP clients and a serial line, built by
// three builders (run and competitors, standings, laps). It resends everything to new clients
// and, when asked, every few seconds while the run runs; in legacy mode the run records take the
// texts old boards expect. While the run is on hold only heartbeats go out; when the hold ends
// the boards get everything again, then the corrections the hold kept back.
//
// Threads: the host module's thread.
class CScoreboardFeed : public CDataFeed {
public:
    static constexpr const char* kLegacyModeKey = "ScoreboardLegacyMode";
    static constexpr const char* kAutoRefreshModeKey = "Scoreboard/AutoRefreshMode";
    static constexpr const char* kAutoRefreshIntervalKey = "Scoreboard/AutoRefreshInterval";
    static constexpr uint32_t kDefaultAutoRefreshInterval = 5;

    CScoreboardFeed(CBaseModule& host, CRMComm& rmComm);
    // Writes the feed's own settings before the stream's.
    ~CScoreboardFeed() override;

    // Takes the stream, loads its settings (which opens it) and the feed's, and makes the
    // builders.
    void SetStream(std::unique_ptr<COutputStreamSorvane> stream);

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override;
    void OnTimer(int32_t intervalMs) override;
    void AttachRun(CRun* run, uint32_t runId) override;
    void DetachRun() override;
    void Refresh() override;
    void SendInitRecords() override;

    // Replaces the run-information builder by the variant LegacyMode asks for, on the same run.
    void SwitchInfoBuilder();
    // The hold of the attached run; its end sends everything again and the kept corrections.
    void SetHold(bool hold);

    bool GetLegacyMode() const { return m_legacyMode; }
    bool GetAutoRefreshMode() const { return m_autoRefreshMode; }
    uint32_t GetAutoRefreshInterval() const { return m_autoRefreshInterval; }
    CSorvInfoBase* GetInfoBuilder() const { return m_info.get(); }
    COutputStreamSorvane* GetSorvaneStream() const { return m_sorvaneStream; }

protected:
    // The family's message ids, from status to reset.
    struct Family {
        uint16_t status;
        uint16_t settings;
        uint16_t setSettings;
        uint16_t runFlags;
        uint16_t selectRun;
        uint16_t reset;
    };
    // The actions of the family; withFeedFields: the settings carry the feed's three fields.
    std::unique_ptr<CMessage> HandleFamily(const Family& family, bool withFeedFields,
                                           uint16_t id, CMessage& message);

private:
    // The standings builder's resend, then the run-information builder's.
    void FullResend();
    // The settings in force, as the family's settings message answers them.
    std::unique_ptr<CMessage> MakeFamilySettingsReply(uint16_t id, bool withFeedFields);
    // Reads the whole payload first: a payload cut short changes nothing. False when refused.
    bool ApplySettingsMessage(CMessage& message, bool withFeedFields);
    void SaveFeedSettings();
    void LogRefused(const char* what, uint16_t id);

    COutputStreamSorvane* m_sorvaneStream = nullptr;  // owned by the base
    std::unique_ptr<CSorvRaceQual> m_raceQual;
    std::unique_ptr<CSorvPassings> m_passings;
    std::unique_ptr<CSorvInfoBase> m_info;
    bool m_legacyMode = false;
    bool m_autoRefreshMode = false;
    uint32_t m_autoRefreshInterval = kDefaultAutoRefreshInterval;
    std::chrono::steady_clock::time_point m_lastAutoRefresh;
};

// The server's scoreboard feed on "DataFeed/Sorvane/", port 50000 unless set.
std::unique_ptr<CDataFeed> CreateScoreboardFeed(CBaseModule& host, CRMComm& rmComm);
