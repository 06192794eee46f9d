/*
 * Sends the short numbers of the stored translations to the timing appliance and reports to a
 * listener how that ended. Write collects and sends the numbers and sets a deadline; the wait then
 * ends by the server's answer, a lost connection or Poll finding the deadline passed, each through
 * End. Poll has to be called regularly, or an unanswered write keeps waiting.
 */
#include "console/events/ApplianceTranslations.h"

#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTxTranslation.h"

#include <limits>
#include <utility>

namespace {

std::string Translated(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

ApplianceTranslations::ApplianceTranslations(CRMComm& comm, CDMComm* dmComm)
    : m_comm(comm), m_dmComm(dmComm) {
    if (m_dmComm != nullptr) {
        AttachComm(m_dmComm);
    }
}

// The client outlives this object, so it must not keep an observer that is gone.
ApplianceTranslations::~ApplianceTranslations() {
    if (m_dmComm != nullptr) {
        DetachComm(m_dmComm);
    }
}

std::optional<int32_t> ApplianceTranslations::ReadNumber(const std::string& shortNumber) {
    size_t at = 0;
    bool negative = false;
    if (!shortNumber.empty() && (shortNumber[0] == '-' || shortNumber[0] == '+')) {
        negative = shortNumber[0] == '-';
        at = 1;
    }
    if (at == shortNumber.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; at < shortNumber.size(); ++at) {
        const char c = shortNumber[at];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // One more than the largest value is let through because 2147483648 is valid after a minus
        // sign; without one it is refused below the loop. Checking at each digit also keeps a long
        // digit string from overflowing the 64-bit value.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

ApplianceTranslations::Numbers ApplianceTranslations::NumbersOf(CRMComm& comm) {
    Numbers numbers;
    // The client itself keeps the position of this walk, so the loop must not start another one on
    // it.
    for (CBaseTxTranslation* t = comm.GetFirstTxTranslation(); t != nullptr;
         t = comm.GetNextTxTranslation()) {
        if (const std::optional<int32_t> number = ReadNumber(t->GetText())) {
            // A negative number is sent as its 32-bit pattern: -1 becomes 4294967295.
            numbers.values[t->GetId()] = static_cast<uint32_t>(*number);
        } else {
            numbers.notNumbers.push_back(t->GetText());
        }
    }
    return numbers;
}

ApplianceTranslations::Numbers ApplianceTranslations::Write() {
    Numbers numbers = NumbersOf(m_comm);
    if (m_dmComm == nullptr || !m_dmComm->WriteTransponders(numbers.values)) {
        // The listener runs before Write returns, so the caller does not have the left-out numbers
        // yet at that moment.
        End(Notice::kNotSent);
        return numbers;
    }
    m_waiting = true;
    // A further Write during a wait only moves the deadline.
    m_deadlineUs = CClock::Current().GetCounterTimeUs() + kAnswerTimeoutUs;
    return numbers;
}

bool ApplianceTranslations::Read() {
    return m_dmComm != nullptr && m_dmComm->ReadTransponders();
}

void ApplianceTranslations::Poll() {
    if (m_waiting && CClock::Current().GetCounterTimeUs() >= m_deadlineUs) {
        End(Notice::kNoAnswer);
    }
}

void ApplianceTranslations::OnTranspondersWritten(int32_t result) {
    // A late answer after a time-out still tells the truth about the appliance.
    End(result != 0 ? Notice::kWritten : Notice::kNotWritten);
}

void ApplianceTranslations::OnDisconnected() {
    // Without a wait there is no write to report on, so losing the connection stays silent.
    if (m_waiting) {
        End(Notice::kDisconnected);
    }
}

void ApplianceTranslations::End(Notice notice) {
    // Cleared before the call, so the listener sees Waiting() false and a Write started from
    // inside it keeps its own wait.
    m_waiting = false;
    if (m_listener) {
        m_listener(notice);
    }
}

std::string ApplianceTranslations::Text(Notice notice) {
    switch (notice) {
        case Notice::kWritten:
            return Translated("lgMsgGeneral_Exported_Translations_Successfully");
        case Notice::kNotWritten:
            return Translated("lgMsgGeneral_Exported_Translations_Not_Successfull");
        case Notice::kNoAnswer:
            return Translated("lgMsgError_Translations_No_Answer");
        case Notice::kDisconnected:
            return Translated("lgMsgError_Translations_Connection_Lost");
        case Notice::kNotSent:
            return Translated("lgMsgError_Translations_Not_Sent");
    }
    return {};
}

std::string ApplianceTranslations::NotNumbersText(const std::vector<std::string>& notNumbers) {
    // A long list would not fit a message box: the first ones tell the operator where to look.
    constexpr size_t kShown = 20;
    std::string list;
    for (size_t i = 0; i < notNumbers.size() && i < kShown; ++i) {
        if (!list.empty()) {
            list += ", ";
        }
        list += "\"" + notNumbers[i] + "\"";
    }
    // With 21 entries the first 20 are quoted and ", ..." stands for the last.
    if (notNumbers.size() > kShown) {
        list += ", ...";
    }
    const CLanguages* languages = CLanguages::Current();
    const char* key = "lgMsgError_Translations_Not_Numbers";
    return languages == nullptr ? std::string(key) : languages->FormatText(key, list);
}
