#include "console/decoders/RangeEdit.h"

#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRange.h"
#include "core/model/ModifyRange.h"
#include "core/model/Run.h"

#include <cctype>
#include <optional>

namespace {

constexpr uint32_t kOpen = CBaseRange::kOpen;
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

RangeEdit::Result RangeEdit::Commit(CRMComm& comm, uint32_t runId, CBaseRange* range,
                                    const Values& values) {
    const std::optional<uint32_t> begin = ParseId(values.start, false);
    if (!begin) {
        return {Outcome::kRefused,
                Message("lgMsgError_Field_Not_A_Number", FieldName("lgLabel_Start_ID"))};
    }
    const std::optional<uint32_t> end = ParseId(values.stop, true);
    if (!end) {
        return {Outcome::kRefused,
                Message("lgMsgError_Field_Not_A_Number", FieldName("lgLabel_Stop_ID"))};
    }
    if (*end != kOpen && *begin > *end) {
        return {Outcome::kRefused, LanguageText("lgMsgError_Range_Start_After_Stop")};
    }
    if (comm.FindRun(runId) == nullptr) {
        return {Outcome::kNoRun, {}};
    }
    CModifyRange* record = range != nullptr ? comm.ModifyRange(runId, range) : comm.NewRange(runId);
    if (record == nullptr) {
        return {Outcome::kGone, {}};
    }
    record->SetFirst(*begin);
    record->SetLast(*end);
    comm.CommitChanges(0, 0);
    return {Outcome::kCommitted, {}};
}
