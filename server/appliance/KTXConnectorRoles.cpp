// Master and slave among the servers that share an appliance, the computer's time zone against
// the appliance's, and the appliance's sport setting.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SdkAccessors.h"

#include <charconv>
#include <cstdio>

using namespace DecoderManagerMessageIds;

namespace {

// User-data key, on the system setup in use, of the record in which the servers list themselves.
constexpr const char* kHeartbeatKey = "TramoxConnections";

// Appliance UTC in whole seconds: when a server joined and when it last wrote. A first of 0 means
// it has not joined yet.
struct Presence {
    uint32_t first = 0;
    uint32_t last = 0;
};

// Text that is empty or not a number leaves 0. "-1" gives 4294967295, the value that was written
// as -1.
uint32_t ReadSeconds(const std::string& text) {
    // Written with "%d": a negative text is the same 32 bits.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<uint32_t>(value);
}

}  // namespace

// Reads the servers listed in the setup in use, drops the expired ones, refreshes this server's
// entry, settles the role and writes the list back. The longest-listed live server has the claim
// to be master. With leaving set, the own entry is left out, so the others need not wait for it to
// expire.
void CKTXConnector::WriteMasterSlaveRecord(bool leaving) {
    if (!m_connected || m_sdk == nullptr) {
        return;
    }
    // The appliance's clock, not the computer's, so that stamps written by different servers can
    // be compared.
    const auto now = static_cast<uint32_t>(m_sdk->TimeGetUtc(m_applianceHandle) / 1'000'000);
    const SdkSystemSetup* inUse = m_sdk->SystemSetupInUse(m_applianceHandle);
    if (inUse == nullptr) {
        return;
    }
    const int32_t setupId = inUse->id;
    // A server that cannot open the setup for change cannot list itself, so it takes the slave
    // role and leaves the record alone.
    if (m_sdk->Update(m_applianceHandle, SdkList::kSystemSetup, setupId) == nullptr) {
        if (m_role != kRoleSlave) {
            BecomeSlave();
        }
        SendRole();
        return;
    }

    // The text is read whole, however many servers it lists.
    std::map<std::string, Presence> servers;
    uint32_t earliest = 0xFFFFFFFF;
    CXmlDocument document;
    if (document.SetDocumentUtf8(GetUserData(SdkList::kSystemSetup, setupId, kHeartbeatKey)) &&
        document.IsDocumentWellFormed() && document.FindElement(u"connections") &&
        document.EnterElement()) {
        while (document.FindElement(u"tramox")) {
            Presence presence{ReadSeconds(document.GetAttributeUtf8("first")),
                              ReadSeconds(document.GetAttributeUtf8("last"))};
            // The difference is unsigned: a stamp one second ahead of now wraps to 4294967295 and
            // is dropped like an expired one. This server's own entry gets no exception, so after
            // too long a silence it joins again with a new first and loses its seniority.
            if (now - presence.last >= kHeartbeatExpirySeconds) {
                continue;
            }
            servers[document.GetAttributeUtf8("id")] = presence;
            earliest = std::min(earliest, presence.first);
        }
    }
    // Creates the entry, with first 0, when this server was not listed or had expired.
    Presence& own = servers[m_serverId];
    own.last = now;
    if (own.first == 0) {
        own.first = now;
        // No live server was found, so this one is the earliest.
        if (earliest == 0xFFFFFFFF) {
            earliest = now;
        }
    }

    // With another server at first 100 and this one at 160, earliest is 100 and this server is a
    // slave.
    if (earliest != own.first) {
        if (m_role != kRoleSlave) {
            BecomeSlave();
        }
    } else if (m_role != kRoleMaster) {
        // The state is decided once. After BecomeSlave it is kRoleStateTurnedSlave, so neither
        // test below passes and the server stays a slave here even when it has become the
        // earliest.
        if (m_roleState == kRoleStateNone) {
            if (m_allowServerChanges != 0) {
                m_roleState = kRoleStateMayLead;
            } else {
                BecomeSlave();
            }
        }
        if (m_roleState == kRoleStateMayLead) {
            Log("masterslave", "This Tramox is the master", 100);
            m_role = kRoleMaster;
        }
    }
    // Sent on each heartbeat that gets this far, whether or not the role changed.
    SendRole();

    std::string text = "<connections>";
    for (const auto& [id, presence] : servers) {
        if (leaving && id == m_serverId) {
            continue;
        }
        text += "<tramox id=\"" + id + "\" first=\"" +
                std::to_string(static_cast<int32_t>(presence.first)) + "\" last=\"" +
                std::to_string(static_cast<int32_t>(presence.last)) + "\"/>";
    }
    text += "</connections>";
    m_sdk->AddUserData(m_applianceHandle, SdkList::kSystemSetup, setupId, kHeartbeatKey, text);
    m_sdk->ChangesCommit(m_applianceHandle);
}

// A slave does not write its zone into the setup, as ApplyTimeSync asks for kRoleStateMayLead, so
// all it can do about a different zone is report it.
void CKTXConnector::BecomeSlave() {
    m_roleState = kRoleStateTurnedSlave;
    Log("masterslave", "This Tramox is a slave", 100);
    m_role = kRoleSlave;
    CheckTimeZone();
}

void CKTXConnector::SendRole() {
    auto message = NewMessage(VDM_MasterState);
    message->PutInt32(m_role);
    Broadcast(*message);
}

// Compares the offsets valid at this moment, not the zone names: two differently named zones with
// the same offset pass.
void CKTXConnector::CheckTimeZone() {
    if (m_sdk == nullptr || m_applianceHandle == 0) {
        return;
    }
    const int64_t correction = m_sdk->TimeGetTimezoneCorrection(
        m_applianceHandle, m_sdk->TimeGetUtc(m_applianceHandle));
    // The two have opposite signs. On a computer one hour ahead of UTC the bias is -3'600'000'000
    // and the correction has to be 3'600'000'000.
    if (correction == -CClock::Current().GetTimeZoneBiasUs()) {
        return;
    }
    // No one may be kept waiting at a dialog on a timing server: the operators hear it on their
    // consoles.
    Log("wrongtimezone", "Wrong timezone: '" + m_timeZoneName + "'", 10);
    auto notice = NewMessage(VDM_OperatorNotice);
    notice->PutString("lgLabel_Wrong_Timezone");
    Broadcast(*notice);
}

// A known name is kept. Otherwise the bias gives an "Etc" zone, whose sign is reversed just like
// the bias: -3'600'000'000 becomes "Etc/GMT-1", which is one hour ahead of UTC.
std::string CKTXConnector::ComputeTimeZoneName(const std::string& zoneName, int64_t biasUs) {
    if (!zoneName.empty()) {
        return zoneName;
    }
    constexpr int64_t kHourUs = 3'600'000'000;
    char text[32];
    std::snprintf(text, sizeof text, "Etc/GMT%+lld", static_cast<long long>(biasUs / kHourUs));
    return text;
}

// Maps a console's sport type to the appliance's code, which is also the index into the names in
// GetSportName: 2 and 999 both give 4, "Motocross". Type 0 returns false and leaves code
// untouched; a type not listed gives 0.
bool CKTXConnector::GetJ6SportCode(int32_t sportType, uint8_t& code) {
    switch (sportType) {
        case 0:
            Log("setsportsetting", "No sport to set", 100);
            return false;
        case 2:
        case 999:
            code = 4;
            break;
        case 4:
            code = 1;
            break;
        case 6:
            code = 8;
            break;
        case 7:
            code = 6;
            break;
        case 8:
        case 12:
            code = 9;
            break;
        case 10:
            code = 7;
            break;
        case 11:
            code = 5;
            break;
        case 996:
            code = 2;
            break;
        case 997:
            code = 3;
            break;
        default:
            code = 0;
            break;
    }
    return true;
}

// On false, code and setupId keep the caller's values. Callers that only want the code may pass
// null for setupId.
bool CKTXConnector::GetSportSetting(uint8_t& code, int32_t* setupId) {
    if (!m_connected || m_sdk == nullptr) {
        return false;
    }
    const SdkSystemSetup* setup = m_sdk->SystemSetupInUse(m_applianceHandle);
    if (setup == nullptr) {
        Log("getj6sportsetting", "No 'in use' systemsetup found while getting sport setting", 10);
        return false;
    }
    code = GetSportCode(*setup);
    if (setupId != nullptr) {
        *setupId = setup->id;
    }
    return true;
}

std::string CKTXConnector::GetSportName(uint8_t code) {
    // The order is that of the codes returned by GetJ6SportCode. A code past the table is shown as
    // its number, 12 as "12".
    static constexpr const char* kNames[] = {
        "Car Racing", "Bike Racing", "Competition Karting", "Rental Karting", "Motocross",
        "Stock Car Racing", "Ice Skating", "Inline Skating", "Cycling", "Running"};
    return code < std::size(kNames) ? kNames[code] : std::to_string(code);
}
