/*
 * Fills the inputs for editing a run's event, state, deleted mark and short name, and writes them
 * back through one modification record and one commit. Load and Commit mirror each other: the
 * event id goes out as eight hexadecimal digits and returns through ParseHex, and the state is
 * folded into two flag bits. Commit does all its checks before it touches a record, and an empty
 * return text means it committed.
 */
#include "console/decoders/RunEdit.h"

#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace {

constexpr uint32_t kRunningFlag = CBaseRun::kFlagStarted;
constexpr uint32_t kStartedFlag = CBaseRun::kFlagStopped;
constexpr size_t kMostHexDigits = 8;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Up to eight hexadecimal digits, with or without "0x"; nothing for any other text.
std::optional<uint32_t> ParseHex(const std::string& text) {
    std::string digits = Trimmed(text);
    // A lone "0x" is too short to lose its prefix and then fails on the "x". " 0x1F " becomes
    // "1F".
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
    }
    if (digits.empty() || digits.size() > kMostHexDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        // Each digit adds four bits, so eight digits just fill the value and none are shifted out:
        // "1F" gives 1, then 1 * 16 + 15 = 31.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

std::string Message(const char* key, const std::string& field) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, field) : key;
}

}  // namespace

RunEdit::Values RunEdit::Load(const CBaseRun* run) {
    Values values;
    if (run == nullptr) {
        return values;
    }
    values.name = run->GetRunName();
    char id[16];
    std::snprintf(id, sizeof id, "%08X", run->GetEventId());
    values.eventId = id;
    // Tested first because Commit sets both flags for a running run; the other order would show it
    // as stopped. With neither flag the state stays kNone.
    if (run->HasFlag(kRunningFlag)) {
        values.state = kRunning;
    } else if (run->HasFlag(kStartedFlag)) {
        values.state = kStopped;
    }
    values.deleted = run->HasFlag(CBaseRun::kFlagDeleted);
    values.preamble = run->GetShortName();
    return values;
}

std::string RunEdit::Commit(CRMComm& comm, uint32_t runId, const Values& values) {
    const std::string field = LanguageText("lgLabel_Event_ID_Hex");
    const std::optional<uint32_t> eventId = ParseHex(values.eventId);
    if (!eventId) {
        return Message("lgMsgError_Field_Not_A_Number", field);
    }
    // Must come before the record is made, so an unknown event leaves the run untouched.
    if (comm.FindEvent(*eventId) == nullptr) {
        return Message("lgMsgError_Field_No_Such_Event", field);
    }
    CModifyRun* record = runId == kNewRun ? comm.NewRun() : comm.ModifyRun(runId);
    if (record == nullptr) {
        return LanguageText("lgMsgError_Run_Not_Found");
    }
    record->SetEventId(*eventId);
    // Clears just the three flags the inputs govern; the record's other bits pass through
    // unchanged.
    uint32_t flags = record->GetFlags() & ~(kRunningFlag | kStartedFlag | CBaseRun::kFlagDeleted);
    if (values.state == kRunning) {
        // Running sets both flags and stopped only the second, which is how Load tells them apart.
        // kNone leaves both clear.
        flags |= kRunningFlag | kStartedFlag;
    } else if (values.state == kStopped) {
        flags |= kStartedFlag;
    }
    if (values.deleted) {
        flags |= CBaseRun::kFlagDeleted;
    }
    record->SetFlags(flags);
    record->SetShortName(values.preamble);
    comm.CommitChanges(0, 0);
    return {};
}
