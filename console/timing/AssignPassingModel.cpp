/*
 * Works out how a passing without a competitor gets one, apart from any widgets. Passings enter
 * and leave the buffer by the two rules set in the constructor, while the other methods are plain
 * calculations on the rows, competitors and numbers handed to them. For an assignment, the numbers
 * gathered by TakenNumbers feed PlanAssignment, which returns a plan and changes nothing itself;
 * the caller carries it out. PickerTime and NewTimeOfDay are a pair: one strips the day from a
 * time for editing, the other puts it back.
 */
#include "console/timing/AssignPassingModel.h"

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"

namespace {

constexpr int64_t kDay = 86'400'000'000;
// Counted in bytes, not characters.
constexpr size_t kMaxItemText = 255;
constexpr uint32_t kMaxDrivers = 255;

// Cuts without splitting a character: if a two-byte character fills bytes 254 and 255, text[255]
// is a continuation byte, so the end moves back to 254 and the whole character is dropped.
std::string Cut(std::string text) {
    if (text.size() > kMaxItemText) {
        size_t end = kMaxItemText;
        // Back to the first byte of a UTF-8 character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
    }
    return text;
}

// The camera photocell kind is not included, which is why camera passings keep an editable time
// and have a title of their own.
bool IsPhotocellKind(uint32_t kind) {
    return kind == CRMLapViewRow::kKindPhotocell || kind == CRMLapViewRow::kKindPhotocell2;
}

}  // namespace

// The rules differ on purpose of use: admission tests kind and competitor, keeping tests the
// competitor alone.
AssignPassingModel::AssignPassingModel() {
    m_buffer.SetAdmitRule(&AssignPassingModel::IsCollected);
    // A passing assigned elsewhere leaves; one only deleted elsewhere stays while it has no
    // competitor.
    m_buffer.SetKeepRule([](const CRMLapViewRow& row) { return row.GetCompetitorId() == -1; });
}

bool AssignPassingModel::IsCollected(const CRMLapViewRow& row) {
    const uint32_t kind = row.GetKind();
    return row.GetCompetitorId() == -1 &&
           (kind == CRMLapViewRow::kKindManual || IsPhotocellKind(kind) ||
            kind == CRMLapViewRow::kKindCameraPhotocell);
}

bool AssignPassingModel::IsTimeEditable(const CRMLapViewRow& row) {
    return !IsPhotocellKind(row.GetKind());
}

const char* AssignPassingModel::TitleKey(const CRMLapViewRow& row) {
    const uint32_t kind = row.GetKind();
    if (IsPhotocellKind(kind)) {
        return "lgLabel_Assing_a_Photocell_Passing";
    }
    if (kind == CRMLapViewRow::kKindManual) {
        return "lgLabel_Assing_a_Manual_Passing";
    }
    if (kind == CRMLapViewRow::kKindCameraPhotocell) {
        return "lgLabel_Assing_a_Camera_Photocell_Passing";
    }
    return nullptr;
}

std::string AssignPassingModel::InBufferText() const {
    // The passings behind the one on screen: one passing shows 0.
    const size_t count = m_buffer.GetCount();
    return CLanguages::CurrentText("lgLabel_In_Buffer") + ": " +
           std::to_string(count == 0 ? 0 : count - 1);
}

// Driver bits are masked off, so 0x20002710 and 10000 both count as number 10000. Null entries are
// skipped.
std::unordered_set<uint32_t> AssignPassingModel::TakenNumbers(
    const std::vector<const CBaseCompetitor*>& competitors) {
    std::unordered_set<uint32_t> taken;
    for (const CBaseCompetitor* competitor : competitors) {
        if (competitor == nullptr) {
            continue;
        }
        for (uint32_t code : competitor->GetTransponders()) {
            taken.insert(code & kMaxNumber);
        }
    }
    return taken;
}

// With 10000 and 10001 taken the result is 10002; a last number below 10000 gives none. The
// kMaxNumber bound holds whatever last is, so a number never runs into the driver bits.
std::optional<uint32_t> AssignPassingModel::FreeManualNumber(
    const std::unordered_set<uint32_t>& taken, uint32_t last) {
    // Past 15999 the search goes on rather than handing out a number someone holds.
    for (uint32_t number = kFirstManualNumber; number <= last && number <= kMaxNumber; ++number) {
        if (taken.count(number) == 0) {
            return number;
        }
    }
    return std::nullopt;
}

// Prefers the chosen driver's own transponder, then the competitor's first one with the driver in
// the top bits, then a free manual number. On a refusal addToRun may already be set and
// transponder is still 0, so the verdict has to be checked before the rest of the plan.
AssignPassingModel::Plan AssignPassingModel::PlanAssignment(
    const Target& target, const std::unordered_set<uint32_t>& taken, uint32_t lastNumber) {
    Plan plan;
    plan.addToRun = !target.inRun;
    uint32_t driverBits = 0;
    std::optional<uint32_t> code;
    if (target.driverIndex) {
        const uint32_t index = *target.driverIndex;
        // The index limit of 7 matters only for drivers without a transponder entry of their own,
        // since only they need the driver bits.
        if (index < target.transponders.size()) {
            // The driver's own transponder.
            code = target.transponders[index] & kMaxNumber;
        } else if (index > kMaxDriverIndex) {
            plan.verdict = Verdict::kDriverIndexTooHigh;
            return plan;
        } else {
            driverBits = index;
        }
    }
    const bool hasTransponder = !target.transponders.empty() && target.transponders[0] != 0;
    if (!code) {
        uint32_t number = 0;
        if (hasTransponder) {
            number = target.transponders[0];
        } else {
            const std::optional<uint32_t> free = FreeManualNumber(taken, lastNumber);
            if (!free) {
                plan.verdict = Verdict::kNoFreeNumber;
                return plan;
            }
            number = *free;
            plan.giveTransponder = true;
            plan.competitorTransponder = number;
        }
        // Driver index 2 with a single transponder 5000 gives 5000 | 2 << 29 = 0x40001388. When a
        // free number was handed out, competitorTransponder keeps it without these bits.
        code = (number & kMaxNumber) | (driverBits << kDriverShift);
    }
    plan.transponder = *code;
    return plan;
}

bool AssignPassingModel::UnderManualRoot(bool inRun, std::optional<bool> resultHasManuals,
                                         bool manual) {
    // A manual flag wins over a results row that does not show the manual passing yet.
    if (inRun && resultHasManuals && !manual) {
        return *resultHasManuals;
    }
    return manual;
}

std::string AssignPassingModel::ItemText(const CBaseCompetitor& competitor) {
    return Cut(competitor.GetNumber() + " - " +
               competitor.GetDriverDisplayName(CBaseCompetitor::kEntryName));
}

std::vector<std::pair<uint32_t, std::string>> AssignPassingModel::DriverItems(
    const CBaseCompetitor& competitor) {
    std::vector<std::pair<uint32_t, std::string>> items;
    const std::vector<std::string>& names = competitor.GetDriverNames();
    // Unnamed drivers are skipped but keep their position: "Ann", "", "Bo" gives index 0 as "1 -
    // Ann" and index 2 as "3 - Bo". The index must stay the real one because PlanAssignment looks
    // up transponders by it.
    for (uint32_t index = 0; index < names.size() && index < kMaxDrivers; ++index) {
        if (!names[index].empty()) {
            items.emplace_back(index, Cut(std::to_string(index + 1) + " - " + names[index]));
        }
    }
    return items;
}

std::optional<int64_t> AssignPassingModel::NewTimeOfDay(const CRMLapViewRow& row,
                                                        bool pickerChanged,
                                                        int64_t editedTimeOfDay) {
    if (!pickerChanged || !IsTimeEditable(row)) {
        return std::nullopt;
    }
    const int64_t time = row.GetPassingTime();
    // A time of 60 days and 1 hour edited to 02:00 becomes 60 days and 2 hours; below the limit
    // the day start is 0 and the edited time stands alone. The test must match the one in
    // PickerTime, or the day would be lost or added twice.
    const int64_t dayStart =
        time >= kDayTimeLimit && time != RMLapRow::kNoTime ? time - time % kDay : 0;
    return dayStart + editedTimeOfDay;
}

// The no-time value passes through unchanged instead of being reduced to a time of day that looks
// real.
int64_t AssignPassingModel::PickerTime(int64_t timeOfDay) {
    return timeOfDay >= kDayTimeLimit && timeOfDay != RMLapRow::kNoTime ? timeOfDay % kDay
                                                                        : timeOfDay;
}
