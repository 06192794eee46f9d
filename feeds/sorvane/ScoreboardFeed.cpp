/*
 * Runs the scoreboard feed: it connects console messages, run changes and the periodic step to
 * three record builders that write to one stream. SetStream must come first, since it loads the
 * settings and makes the builders; m_raceQual comes before the other two, which are made over it.
 * Messages arrive through HandleFamily, which a derived feed reuses with its own ids. Full resends
 * come from the timer, for new clients or at the automatic interval, and from the end of a hold,
 * while Refresh serves a console's run selection.
 */
#include "feeds/sorvane/ScoreboardFeed.h"

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvInfoBase.h"
#include "feeds/sorvane/SorvInfoCadrelle.h"
#include "feeds/sorvane/SorvPassings.h"
#include "feeds/sorvane/SorvRaceQual.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int32_t kScoreboardPort = 50000;
constexpr uint8_t kRefusedLevel = 50;
constexpr const char* kLogCategory = "datafeed";

}  // namespace

// The interval counts from construction, so the first automatic resend does not come at the first
// step.
CScoreboardFeed::CScoreboardFeed(CBaseModule& host, CRMComm& rmComm)
    : CDataFeed(host, rmComm), m_lastAutoRefresh(CClock::CounterNow()) {}

CScoreboardFeed::~CScoreboardFeed() {
    // The builders leave their views while the comm client is still there.
    m_info.reset();
    m_passings.reset();
    // This goes last of the three because the other two hold on to it. The stream is still there
    // for all of them, as the base class destructor deletes it.
    m_raceQual.reset();
    SaveFeedSettings();
}

void CScoreboardFeed::SetStream(std::unique_ptr<COutputStreamSorvane> stream) {
    // A plain pointer to the concrete type, taken before the move; the base class owns the stream.
    m_sorvaneStream = stream.get();
    CDataFeed::SetStream(std::move(stream));
    m_sorvaneStream->LoadSettings();
    CBaseModule& host = GetHost();
    host.KernelGetSettingBool(kLegacyModeKey, m_legacyMode, false);
    host.KernelGetSettingBool(kAutoRefreshModeKey, m_autoRefreshMode, false);
    host.KernelGetSettingUInt(kAutoRefreshIntervalKey, m_autoRefreshInterval,
                              kDefaultAutoRefreshInterval);
    m_raceQual = std::make_unique<CSorvRaceQual>(GetRMComm(), *m_sorvaneStream);
    m_passings = std::make_unique<CSorvPassings>(GetRMComm(), *m_raceQual);
    // The mode must be loaded by now, as it decides which info builder is made.
    if (m_legacyMode) {
        m_info = std::make_unique<CSorvInfoCadrelle>(GetRMComm(), *m_raceQual);
    } else {
        m_info = std::make_unique<CSorvInfoBase>(GetRMComm(), *m_raceQual);
    }
}

void CScoreboardFeed::SaveFeedSettings() {
    CBaseModule& host = GetHost();
    host.KernelSetSettingChar(kLegacyModeKey, m_legacyMode ? 1 : 0);
    host.KernelSetSettingChar(kAutoRefreshModeKey, m_autoRefreshMode ? 1 : 0);
    host.KernelSetSettingUInt(kAutoRefreshIntervalKey, m_autoRefreshInterval);
}

std::unique_ptr<CMessage> CScoreboardFeed::HandleMessage(uint16_t id, CMessage& message) {
    using namespace FeedMessageIds;
    static constexpr Family kScoreboard = {
        FEED_ScoreboardStatus,   FEED_ScoreboardSettings,  FEED_ScoreboardSetSettings,
        FEED_ScoreboardRunFlags, FEED_ScoreboardAttachRun, FEED_ScoreboardRefresh};
    return HandleFamily(kScoreboard, true, id, message);
}

std::unique_ptr<CMessage> CScoreboardFeed::HandleFamily(const Family& family, bool withFeedFields,
                                                        uint16_t id, CMessage& message) {
    if (id == family.status) {
        return MakeStatusReply(id);
    }
    if (id == family.settings) {
        return MakeFamilySettingsReply(id, withFeedFields);
    }
    if (id == family.setSettings) {
        // A console whose settings were refused is answered with those in force, which its
        // dialog shows again; an applied set needs no answer.
        if (!ApplySettingsMessage(message, withFeedFields)) {
            // The answer carries the settings id, not the id of the refused message, so it looks
            // like the answer to a settings request.
            return MakeFamilySettingsReply(family.settings, withFeedFields);
        }
    } else if (id == family.runFlags) {
        // The message is just a signal and its content is not read; the hold bit comes from the
        // current run's record. Flags of 0x4002 (running and on hold) set the hold, and 0x0002
        // releases it.
        if (GetRun() != nullptr) {
            SetHold((GetRun()->GetFlags() & kRunHold) != 0);
        }
    } else if (id == family.selectRun) {
        uint32_t runId = 0;
        message.GetUInt32(runId);
        if (message.Failed()) {
            LogRefused("run selection", id);
        } else {
            SelectRun(runId);
        }
    } else if (id == family.reset) {
        ResetOutput();
    }
    return nullptr;
}

std::unique_ptr<CMessage> CScoreboardFeed::MakeFamilySettingsReply(uint16_t id,
                                                                   bool withFeedFields) {
    std::unique_ptr<CMessage> reply = MakeSettingsReply(id);
    // The feed's part follows the stream's part, in the order in which ApplySettingsMessage reads
    // them.
    if (reply != nullptr && withFeedFields) {
        ScoreboardFeedSettings feed;
        feed.legacyMode = m_legacyMode ? 1 : 0;
        feed.autoRefreshMode = m_autoRefreshMode ? 1 : 0;
        feed.autoRefreshInterval = m_autoRefreshInterval;
        feed.WriteTo(*reply);
    }
    return reply;
}

bool CScoreboardFeed::ApplySettingsMessage(CMessage& message, bool withFeedFields) {
    // Read on a copy first: the stream takes its part at once, so a payload whose feed part is
    // cut short would leave half the settings changed.
    const uint32_t rest = message.GetLength() - message.GetPosition();
    CVxBuffer check(rest);
    check.PutBytes(message.GetData() + message.GetPosition(), rest);
    check.Rewind();
    FeedCommonSettings common;
    SorvaneStreamSettings sorvane;
    AppFeedStreamSettings appFeed;
    ScoreboardFeedSettings feed;
    const bool readable = withFeedFields
                              ? common.ReadFrom(check) && sorvane.ReadFrom(check) &&
                                    feed.ReadFrom(check)
                              : appFeed.ReadFrom(check);
    if (!readable) {
        LogRefused("settings", message.GetId());
        return false;
    }
    // The stream can still refuse a readable payload, for instance when the common settings cannot
    // be applied. The feed's fields then stay as they were too.
    if (!ApplySettings(message)) {
        return false;
    }
    if (!withFeedFields) {
        return true;
    }
    m_legacyMode = feed.legacyMode != 0;
    m_autoRefreshMode = feed.autoRefreshMode != 0;
    m_autoRefreshInterval = feed.autoRefreshInterval;
    // Kept at once, like the stream's settings: a change survives a crash.
    SaveFeedSettings();
    // ApplySettings has already saved the file, but before the feed's fields changed, so a second
    // save is needed.
    GetHost().KernelSaveSettings();
    SwitchInfoBuilder();
    return true;
}

void CScoreboardFeed::LogRefused(const char* what, uint16_t id) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Refused a short or corrupt scoreboard %s message 0x%04X; nothing changed", what,
                  id);
    GetHost().WriteLog(kLogCategory, text, kRefusedLevel, 0);
}

void CScoreboardFeed::SwitchInfoBuilder() {
    // Nothing to do when the builder already fits the mode; otherwise each settings message would
    // replace it and lose what it holds.
    if (m_info == nullptr || m_info->IsCadrelle() == m_legacyMode) {
        return;
    }
    // Asked of the old builder while it is still in m_info, so that the new one takes up the same
    // run.
    const uint32_t runId = m_info->GetRunId();
    std::unique_ptr<CSorvInfoBase> old = std::move(m_info);
    if (m_legacyMode) {
        m_info = std::make_unique<CSorvInfoCadrelle>(GetRMComm(), *m_raceQual);
    } else {
        m_info = std::make_unique<CSorvInfoBase>(GetRMComm(), *m_raceQual);
    }
    // The new builder joins the run's views before the old one leaves them, so the shared
    // views stay subscribed and answer it at once; the old one goes without a word.
    m_info->AttachRun(runId);
    old.reset();
}

void CScoreboardFeed::SetHold(bool hold) {
    if (m_sorvaneStream == nullptr) {
        return;
    }
    const bool wasHeld = m_sorvaneStream->IsHeld();
    // The hold must be lifted before the resend below, because the stream drops all but heartbeats
    // while it is held. A repeated release does nothing more, since wasHeld is then false.
    m_sorvaneStream->SetHold(hold);
    // The boards missed whatever changed during the hold: they get all of it, as a new board
    // does, then the corrections the hold kept.
    if (wasHeld && !hold) {
        m_sorvaneStream->ClearSerialQueue();
        FullResend();
        m_passings->SendHeldCorrections();
    }
}

void CScoreboardFeed::FullResend() {
    // The serial queue is left alone here; a caller that wants the old records gone empties it
    // first, as SetHold does.
    m_raceQual->Refresh();
    m_info->ResendAll();
}

void CScoreboardFeed::OnTimer(int32_t /*intervalMs*/) {
    if (m_sorvaneStream == nullptr || m_raceQual == nullptr || m_info == nullptr) {
        return;
    }
    const bool running = GetRun() != nullptr && (GetRun()->GetFlags() & kRunRunning) != 0;
    const bool newClients = m_sorvaneStream->CheckNewClients() != 0;
    if (!newClients && running && m_autoRefreshMode) {
        const auto now = CClock::CounterNow();
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - m_lastAutoRefresh).count();
        // Whole seconds are compared: with an interval of 30, 29.9 seconds count as 29 and nothing
        // is sent. A resend for new clients does not restart the interval, and time without a
        // running run counts as well.
        if (seconds >= static_cast<int64_t>(m_autoRefreshInterval)) {
            m_lastAutoRefresh = now;
            FullResend();
        }
    } else if (newClients) {
        FullResend();
    }
    // A stopped run and no run at all both take the idle branch, where m_raceQual gets no step.
    if (running) {
        m_raceQual->OnRunningTick();
        m_info->OnRunningTick();
    } else {
        m_info->OnIdleTick();
    }
}

void CScoreboardFeed::AttachRun(CRun* run, uint32_t runId) {
    m_raceQual->AttachRun(runId);
    m_info->AttachRun(runId);
    m_passings->AttachRun(runId);
    if (run != nullptr) {
        // This comes after the builders have the run: if the stream was held and the new run is
        // not on hold, SetHold starts a full resend, which must be about the new run.
        SetHold((run->GetFlags() & kRunHold) != 0);
    }
}

void CScoreboardFeed::DetachRun() {
    // The stream's hold state stays as it is until the next run is attached. The run record is not
    // touched, since it may be gone by now.
    m_raceQual->DetachRun();
    m_info->DetachRun();
    m_passings->DetachRun();
}

void CScoreboardFeed::Refresh() {
    // Emptied first, so that records still waiting are not sent in addition to their fresh copies.
    m_sorvaneStream->ClearSerialQueue();
    m_info->ResendAll();
    m_raceQual->Refresh();
}

void CScoreboardFeed::SendInitRecords() {
    // Just the time and date; the run's other opening records come from the builders as they
    // attach.
    m_info->SendTimeDate();
}

std::unique_ptr<CDataFeed> CreateScoreboardFeed(CBaseModule& host, CRMComm& rmComm) {
    auto feed = std::make_unique<CScoreboardFeed>(host, rmComm);
    // Called on the concrete type, whose SetStream also loads the settings and makes the builders;
    // the result is handed out as a plain CDataFeed afterwards.
    feed->SetStream(
        std::make_unique<COutputStreamSorvane>(host, "DataFeed", "Sorvane", kScoreboardPort));
    return feed;
}
