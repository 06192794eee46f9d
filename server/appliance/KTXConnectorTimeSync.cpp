// The appliance is the time master: every check brings the process's shared clock onto the
// appliance's UTC and zone; the first check after a connection reports the setup and, on a
// server taking the master role, writes the computer's time zone into it. A console's sport
// setting goes into the same system setup.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "core/foundation/TimeSpan.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SdkAccessors.h"

#include <cstdio>

namespace {

// The offset as "[-]S.mmm", "[-]M:SS.mmm" or "[-]H:MM:SS.mmm".
std::string OffsetText(int64_t offsetUs) {
    char text[32] = {};
    FormatTimeSpan(text, sizeof text, offsetUs, 1, 3, false);
    return text;
}

// Offsets beyond this, in either direction, are logged once the first sync is done. They are
// corrected whatever their size.
constexpr int64_t kOutOfSyncUs = 1'000'000;

}  // namespace

// Meant to be called repeatedly. Held passings and pictures are served on every call, even without
// a connection; the heartbeat, the clean-up and the clock follow only when connected and when
// enough time has passed since the last heartbeat.
void CKTXConnector::CheckTimeSync() {
    SendHeldPassingsWhenDue();
    SendPictureWhenRequested();
    if (!m_connected || !m_lastHeartbeatTick) {
        return;
    }
    const uint32_t now = Tick();
    // Unsigned, so it survives the tick counter's wrap: a tick of 5 after 4294967290 gives 11.
    const uint32_t since = now - *m_lastHeartbeatTick;
    if (since < kHeartbeatMinimumMs) {
        return;
    }
    // While the role is undecided the record is written as soon as the minimum has passed, without
    // waiting for the full interval. The tick is renewed even if the record could not be written,
    // which spaces the retries by that minimum. Between minimum and interval, calls go straight on
    // to the clean-up and the clock.
    if (since > kHeartbeatIntervalMs || m_role == kRoleUndecided) {
        WriteMasterSlaveRecord(false);
        m_lastHeartbeatTick = now;
    }
    DeleteUnconnectedLoops();
    DeleteUnconnectedQuarnets();

    if (m_sdk == nullptr) {
        return;
    }
    // An appliance running on its own real-time clock is not followed: the process clock stays as
    // it is until another source is reported.
    if (m_sdk->TimeGetUtcSyncSource(m_applianceHandle) == sdk::kSyncRtc) {
        Log("timesyncerror",
            "Error: J6 server synchronization source is RTC. Is there a GPS antenna connected to "
            "the J6 Server?",
            10);
        return;
    }
    if (!m_sdk->TimeIsSynced(m_applianceHandle)) {
        Log("timesyncerror", "Error: J6 server time is not synced", 10);
        return;
    }
    CPackage* package = CPackage::Current();
    if (package == nullptr) {
        return;  // no process clock to follow the appliance
    }
    const int64_t processUtc = package->GetSharedClockUs(true);
    const int64_t utc = m_sdk->TimeGetUtc(m_applianceHandle);
    const int64_t local = m_sdk->TimeGetLocal(m_applianceHandle, utc);
    // A positive offset means the process clock is behind: appliance 10.0 s, process 9.5 s, offset
    // 500'000. The second value is UTC minus local time, -3'600'000'000 for a zone one hour ahead
    // of UTC.
    ApplyTimeSync(utc - processUtc, utc - local);
}

// Without a system setup in use nothing is reported and the clock is not moved. Otherwise the
// clock is set on the first sync and on later ones alike; only the logging differs.
void CKTXConnector::ApplyTimeSync(int64_t offset, int64_t zoneCorrection) {
    const SdkSystemSetup* setup =
        m_sdk != nullptr ? m_sdk->SystemSetupInUse(m_applianceHandle) : nullptr;
    if (setup == nullptr) {
        Log("systemsetupfailed", "Error: failed to determine the system-setup", 10);
        return;
    }
    if (!m_firstSyncPending) {
        // Exactly one second in either direction still passes without a log line.
        if (offset < -kOutOfSyncUs || offset > kOutOfSyncUs) {
            Log("timesyncerror", "Computer clock out of sync: " + OffsetText(offset) + " sec.", 10);
        }
    } else {
        const std::string zone = GetSdkText(setup->timeZone);
        Log("firstsyncinfo1", "System-setup: '" + GetSdkText(setup->name) + "'", 100);
        Log("firstsyncinfo2", "Timezone information: '" + zone + "'", 100);
        static constexpr const char* kSources[] = {"RTC", "GPS", "NTP", "DSMA"};
        const int source = m_sdk->TimeGetUtcSyncSource(m_applianceHandle);
        // A source outside the table is left out of the log rather than used as an index.
        if (source >= 0 && source < static_cast<int>(std::size(kSources))) {
            Log("firstsyncinfo3",
                std::string("J6 Server synchronization source: ") + kSources[source], 100);
        }
        Log("firstsyncinfo4",
            "Syncing the computer clock. Initial offset relative to J6 Server: " +
                OffsetText(offset) + " sec.",
            100);
        // Until the appliance reports the zone written, every check reports and compares again.
        if (m_timeZoneName != zone && m_roleState == kRoleStateMayLead) {
            SetTimeZone();
        } else {
            // Reached when the names agree or when this server may not write the zone. A server
            // turned slave has had its zone checked by BecomeSlave.
            m_firstSyncPending = false;
        }
    }
    // The offset is added to a fresh reading, so the time spent since the measurement is not lost:
    // with an offset of 0.5 s and a clock now at 9.52 s, it is set to 10.02 s.
    if (CPackage* package = CPackage::Current()) {
        package->SetSharedClock(package->GetSharedClockUs(false) + offset, zoneCorrection);
    }
}

// Only the master writes the zone, so servers sharing the appliance do not overwrite each other's.
void CKTXConnector::SetTimeZone() {
    if (!IsMaster()) {
        Log("settimezone", "This Tramox is not the master", 100);
        return;
    }
    const SdkSystemSetup* inUse = m_sdk->SystemSetupInUse(m_applianceHandle);
    if (inUse == nullptr) {
        return;
    }
    // Committed with the connector's next commit, at the latest the heartbeat's.
    if (auto* setup = SdkAs<SdkSystemSetup>(
            m_sdk->Update(m_applianceHandle, SdkList::kSystemSetup, inUse->id))) {
        SetSdkText(setup->timeZone, m_timeZoneName);
        Log("settimezone", "Set timezone to '" + m_timeZoneName + "'", 100);
    }
}

// The value is read before RefuseShort examines the request, and is used only if that lets it
// through. Sport type 0 ends here without a change.
void CKTXConnector::HandleSetSportType(CMessage& request) {
    int32_t setting = 0;
    request.GetInt32(setting);
    if (RefuseShort(request)) {
        return;
    }
    uint8_t code = 0;
    if (GetJ6SportCode(setting, code)) {
        SetApplianceSport(code, setting);
    }
}

// Here too only the master writes. The setting is the console's original number and serves the log
// alone; code is what goes into the setup.
void CKTXConnector::SetApplianceSport(uint8_t code, int32_t setting) {
    if (!IsMaster() || !m_connected) {
        return;
    }
    uint8_t current = 0;
    int32_t setupId = 0;
    // A request for the sport already set causes no update and no commit. A null m_sdk also ends
    // here, since GetSportSetting then returns false.
    if (!GetSportSetting(current, &setupId) || current == code) {
        return;
    }
    auto* setup =
        SdkAs<SdkSystemSetup>(m_sdk->Update(m_applianceHandle, SdkList::kSystemSetup, setupId));
    if (setup == nullptr) {
        Log("setj6sportsetting", "Could not modify system setup while setting sport setting", 10);
        return;
    }
    Log("setj6sportsetting",
        "Changing J6 sport type from " + GetSportName(current) + " to " + GetSportName(code) +
            " (" + std::to_string(setting) + ")",
        50);
    SetSportCode(*setup, code);
    // Committed at once, unlike the time zone, which waits for a later commit.
    m_sdk->ChangesCommit(m_applianceHandle);
}
