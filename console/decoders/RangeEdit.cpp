/*
 * Turns a passing range into two texts for editing, and edited texts back into one modification
 * record and one commit. Refusal parses and checks the texts, and both Commit overloads run it
 * before they look at the run. For an edit that stays open for a while, KeyOf takes a key
 * beforehand, and the keyed Commit resolves it through Find just before it hands the pointer to
 * the other overload. Nothing is kept here between calls.
 */
#include "console/decoders/RangeEdit.h"

#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseRange.h"
#include "core/model/ModifyRange.h"
#include "core/model/Run.h"

#include <cctype>
#include <optional>

namespace {

constexpr uint32_t kOpen = CBaseRange::kOpen;
// Ten digits reach at most 9,999,999,999, so the 64-bit sum in ParseId cannot wrap before it is
// compared with kOpen. Leading zeros count towards the limit.
constexpr size_t kMostDigits = 10;

// A passing id in decimal, or -1 when an open end is allowed.
std::optional<uint32_t> ParseId(const std::string& text, bool openAllowed) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string digits = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (digits == "-1") {
        return openAllowed ? std::optional<uint32_t>(kOpen) : std::nullopt;
    }
    if (digits.size() > kMostDigits) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        // The cast matters because isdigit is undefined for a negative char. Signs and inner
        // blanks end here, so "-2" and "1 2" give nothing.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // The largest id is the open end's.
    if (value >= kOpen) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::string FieldName(const char* key) {
    std::string name = LanguageText(key);
    if (!name.empty() && name.back() == ':') {
        name.pop_back();
    }
    return name;
}

std::string Message(const char* key, const std::string& field) {
    const CLanguages* languages = CLanguages::Current();
    // Without a current language the bare key serves as the message, so a refusal still has text.
    return languages != nullptr ? languages->GetTextArg(key, field) : key;
}

std::string IdText(uint32_t id) {
    return id == kOpen ? "-1" : std::to_string(id);
}

}  // namespace

RangeEdit::Values RangeEdit::Load(const CBaseRange* range) {
    if (range == nullptr) {
        return {};
    }
    return {IdText(range->GetFirst()), IdText(range->GetLast())};
}

// The start is read first, so it is the field named when both are bad. begin and end are written
// only once every check has passed: "7" and "-1" give 7 and kOpen.
std::string RangeEdit::Refusal(const Values& values, uint32_t& begin, uint32_t& end) {
    const std::optional<uint32_t> first = ParseId(values.start, false);
    if (!first) {
        return Message("lgMsgError_Field_Not_A_Number", FieldName("lgLabel_Start_ID"));
    }
    const std::optional<uint32_t> last = ParseId(values.stop, true);
    if (!last) {
        return Message("lgMsgError_Field_Not_A_Number", FieldName("lgLabel_Stop_ID"));
    }
    // An open end has no upper limit to compare with. Equal ids pass, so 7 to 7 is accepted.
    if (*last != kOpen && *first > *last) {
        return LanguageText("lgMsgError_Range_Start_After_Stop");
    }
    begin = *first;
    end = *last;
    return {};
}

RangeEdit::Result RangeEdit::Commit(CRMComm& comm, uint32_t runId, CBaseRange* range,
                                    const Values& values) {
    uint32_t begin = 0;
    uint32_t end = 0;
    if (std::string refusal = Refusal(values, begin, end); !refusal.empty()) {
        return {Outcome::kRefused, std::move(refusal)};
    }
    // Looked up separately so that a missing run gives kNoRun, while a null record below gives
    // kGone.
    if (comm.FindRun(runId) == nullptr) {
        return {Outcome::kNoRun, {}};
    }
    CModifyRange* record = range != nullptr ? comm.ModifyRange(runId, range) : comm.NewRange(runId);
    if (record == nullptr) {
        return {Outcome::kGone, {}};
    }
    record->SetFirst(begin);
    record->SetLast(end);
    comm.CommitChanges(0, 0);
    return {Outcome::kCommitted, {}};
}

std::optional<RangeEdit::RangeKey> RangeEdit::KeyOf(CRun& run, const CBaseRange* range) {
    CObjectVector<CBaseRange>& ranges = run.GetRanges();
    for (size_t i = 0; range != nullptr && i < ranges.GetCount(); ++i) {
        // Compares addresses only, so the range is read through the list's own entry once it is
        // found there.
        if (ranges.GetAt(i) == range) {
            return RangeKey{i, range->GetFirst(), range->GetLast()};
        }
    }
    return std::nullopt;
}

CBaseRange* RangeEdit::Find(CRun& run, const RangeKey& key) {
    CObjectVector<CBaseRange>& ranges = run.GetRanges();
    const auto matches = [&key](const CBaseRange* range) {
        return range != nullptr && range->GetFirst() == key.first && range->GetLast() == key.last;
    };
    // The place is tried first because two ranges may have the same ids.
    if (key.index < ranges.GetCount() && matches(ranges.GetAt(key.index))) {
        return ranges.GetAt(key.index);
    }
    // The range may have moved: with key index 2 and an earlier range deleted, it is now found at
    // 1. If its ids were changed meanwhile, nothing matches.
    for (size_t i = 0; i < ranges.GetCount(); ++i) {
        if (matches(ranges.GetAt(i))) {
            return ranges.GetAt(i);
        }
    }
    return nullptr;
}

RangeEdit::Result RangeEdit::Commit(CRMComm& comm, uint32_t runId,
                                    const std::optional<RangeKey>& key, const Values& values) {
    if (!key) {
        return Commit(comm, runId, static_cast<CBaseRange*>(nullptr), values);
    }
    uint32_t begin = 0;
    uint32_t end = 0;
    // Checked before the lookups, so bad text is reported as kRefused even when the run or range
    // is gone.
    if (std::string refusal = Refusal(values, begin, end); !refusal.empty()) {
        return {Outcome::kRefused, std::move(refusal)};
    }
    CRun* run = comm.FindRun(runId);
    if (run == nullptr) {
        return {Outcome::kNoRun, {}};
    }
    CBaseRange* range = Find(*run, *key);
    if (range == nullptr) {
        return {Outcome::kGone, {}};
    }
    return Commit(comm, runId, range, values);
}
