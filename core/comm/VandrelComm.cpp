/*
 * Mirrors a feed's settings and repeat rates in the console. Answers from the module are read into
 * members, the rate getters and setters work on those members alone, and SendSettings sends them
 * back through the owner. The constructor fixes the port and the message ids, which is how
 * CKDSComm runs on the same code.
 */
#include "core/comm/VandrelComm.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/KDSComm.h"
#include "core/kernel/Message.h"

#include <utility>

using namespace FeedMessageIds;

namespace {

// Guards the array index: kRateKinds is 10, so 9 passes while 10 and -1 fail.
bool ValidKind(int kind) {
    return kind >= 0 && kind < CVandrelComm::kRateKinds;
}

}  // namespace

CVandrelComm::CVandrelComm(CDatafeedComm* owner)
    : CVandrelComm(owner, kDefaultTcpPort, FEED_VandrelSettings, FEED_VandrelSetSettings) {}

CVandrelComm::CVandrelComm(CDatafeedComm* owner, int32_t defaultTcpPort, uint16_t settingsId,
                           uint16_t setSettingsId)
    : CFeedComm(owner, defaultTcpPort), m_settingsId(settingsId), m_setSettingsId(setSettingsId) {}

CKDSComm::CKDSComm(CDatafeedComm* owner)
    : CVandrelComm(owner, kDefaultTcpPort, FEED_KDSSettings, FEED_KDSSetSettings) {}

bool CVandrelComm::ReadExtraSettings(CMessage& message) {
    VandrelSettingsAnswer answer;
    if (!answer.ReadFrom(message)) {
        return false;
    }
    // The mirror is replaced only once ReadFrom has succeeded; a failed answer leaves it as it
    // was.
    m_vandrel = std::move(answer.settings);
    m_information = std::move(answer.information);
    m_rates = answer.rates;
    return true;
}

bool CVandrelComm::SendSettings() {
    std::unique_ptr<CMessage> message = NewSettingsMessage(m_setSettingsId);
    if (!message) {
        return false;
    }
    VandrelSettingsApply{{}, m_vandrel, m_rates}.WriteTo(*message);
    return m_owner->Send(std::move(message));
}

bool CVandrelComm::RequestSettings() {
    return m_owner->SendRequest(m_settingsId);
}

bool CVandrelComm::RequestDefaultRates() {
    return m_owner->SendRequest(FEED_VandrelDefaultRates);
}

bool CVandrelComm::ReadDefaultRates(CMessage& message) {
    if (!m_defaultRates.ReadFrom(message)) {
        return false;
    }
    // The new defaults are in place before the owner notifies, so a listener can call
    // GetDefaultRepeatRate at once. The current rates in m_rates are not touched.
    m_owner->NotifyDefaultRates();
    return true;
}

bool CVandrelComm::GetRepeatRate(int kind, int32_t& rate) const {
    if (!ValidKind(kind)) {
        return false;
    }
    rate = m_rates.rates[static_cast<size_t>(kind)];
    return true;
}

bool CVandrelComm::SetRepeatRate(int kind, int32_t rate) {
    if (!ValidKind(kind)) {
        return false;
    }
    // Changes only the local mirror; SendSettings carries the rate to the module.
    m_rates.rates[static_cast<size_t>(kind)] = rate;
    return true;
}

bool CVandrelComm::GetDefaultRepeatRate(int kind, int32_t& rate) const {
    if (!ValidKind(kind)) {
        return false;
    }
    rate = m_defaultRates.rates[static_cast<size_t>(kind)];
    return true;
}
