/*
 * Decides whether a typed entry may be saved, asking the operator where the answer is theirs.
 * ValidateEntry first settles the registrations, generating those set to automatic and writing
 * them into the entry, and then checks the transponders for odd codes and for other holders in the
 * same list. A refused registration ends the check before any transponder question is asked.
 * Generated registrations combine a checksum of the text with the current tick, using a table the
 * constructor builds.
 */
#include "console/events/CompetitorValidator.h"

#include "console/events/CompetitorEditRequest.h"
#include "console/timing/CompetitorTransfer.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Crc16.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

#include <cstdio>
#include <vector>

namespace {

// The lowest code accepted without a question: 998 is asked about, 999 is not.
constexpr uint32_t kLowestValidCode = 999;
// Only the low 16 bits of the tick affect a generated registration, so this many steps cover every
// value and further ones would repeat.
constexpr uint32_t kTickParts = 0x10000;
// The display name of the competitor itself, not of one of its drivers.
constexpr uint32_t kOwnName = 0xFF;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CompetitorValidator::CompetitorValidator(CRMComm& comm, IMessageBox& box)
    : m_comm(comm), m_box(box) {
    BuildCrc16Table(m_crcTable.data());
}

// Milliseconds cut to 32 bits, which wrap after about 49.7 days; the generator only needs a
// changing value.
uint32_t CompetitorValidator::TickCount() {
    return static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
}

// The checksum in hex, followed by the low 16 bits of checksum times tick. A checksum of 1a2b with
// tick 3 gives "1a2b4e81". Neither part is padded, so the length varies from 2 to 8 digits. A
// checksum of 0 multiplies by 1, as otherwise the tick would drop out.
std::string CompetitorValidator::GenerateRegistration(const std::string& text,
                                                      uint32_t tick) const {
    const uint16_t crc = ComputeCrc16(m_crcTable.data(), text.c_str());
    const uint32_t multiplier = crc == 0 ? 1 : crc;
    char buffer[24] = {};
    std::snprintf(buffer, sizeof buffer, "%x%x", static_cast<unsigned>(crc),
                  static_cast<unsigned>((multiplier * tick) & 0xFFFF));
    return buffer;
}

// Moves the tick on until the database has no such registration. If every try is taken the result
// is empty, which CheckRegistrations then refuses as not filled in.
std::string CompetitorValidator::GenerateCarRegistration(const std::string& text) const {
    const uint32_t first = TickCount();
    for (uint32_t step = 0; step < kTickParts; ++step) {
        std::string registration = GenerateRegistration(text, first + step);
        if (m_comm.FindCompetitorByText(CompetitorEditRequest::kDatabase, registration) ==
            nullptr) {
            return registration;
        }
    }
    return {};
}

bool CompetitorValidator::ValidateEntry(const CompetitorEditRequest& request,
                                        CompetitorEntry& entry, CompetitorEntry::Field* focus) {
    if (!CheckRegistrations(request, entry, focus)) {
        return false;
    }
    std::string holder;
    switch (CheckTransponderUse(request, entry, &holder)) {
        case kFree:
            return true;
        case kGiveUp:
            return false;
        // The remaining case is a transponder in use: Yes accepts the entry all the same, and any
        // other answer stops the save.
        default:
            return m_box.Show(
                       nullptr, CurrentFormat("lgMsGeneral_Transponder_In_Use_By_Question", holder),
                       Text("lgTitle_Transponder_Warning"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
}

// Modes that don't enter registrations pass with the entry untouched. Generated values are written
// to the entry so that the save stores the same ones that were checked here.
bool CompetitorValidator::CheckRegistrations(const CompetitorEditRequest& request,
                                             CompetitorEntry& entry,
                                             CompetitorEntry::Field* focus) {
    if (!request.EntersRegistrations()) {
        return true;
    }
    if (entry.autoCarRegistration) {
        entry.carRegistration = GenerateCarRegistration(entry.number + entry.className);
    }
    if (entry.autoDriverRegistration) {
        entry.driverRegistration =
            GenerateRegistration(entry.firstName + entry.lastName, TickCount());
    }
    // The focus is written only on a refusal, and the caller may pass null for it.
    const auto refuse = [&](const char* key, CompetitorEntry::Field field) {
        m_box.Show(nullptr, Text(key), Text("lgTitle_Please_Check_Registration"),
                   MB_OK | MB_ICONINFORMATION);
        if (focus != nullptr) {
            *focus = field;
        }
        return false;
    };
    if (entry.carRegistration.empty()) {
        return refuse("lgMsgGeneral_Please_Fill_in_Registration",
                      CompetitorEntry::Field::kCarRegistration);
    }
    if (entry.driverRegistration.empty()) {
        return refuse("lgMsgGeneral_Please_Fill_in_Registration",
                      CompetitorEntry::Field::kDriverRegistration);
    }
    // Applies to a run's or group's competitor as well, since the search is in the database
    // whatever list the request names. The driver registration only has to be filled in.
    if (m_comm.FindCompetitorByText(CompetitorEditRequest::kDatabase, entry.carRegistration) !=
        nullptr) {
        return refuse("lgMsgGeneral_Car_Already_in_Database",
                      CompetitorEntry::Field::kCarRegistration);
    }
    return true;
}

// The result is 64 bits wide so that -1, the operator's No, can't be confused with a 32-bit code.
// An empty field raises no question, and a Yes keeps the low code as it was read.
int64_t CompetitorValidator::ReadTransponder(const std::string& text, bool ask) {
    const uint32_t code = DriverIdRows::ReadCode(m_comm, text);
    if (ask && !text.empty() && code < kLowestValidCode &&
        m_box.Show(nullptr, CurrentFormat("lgMsgWarning_Invalid_Transponder_Specified", text),
                   Text("lgTitle_Invalid_Transponder"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return -1;
    }
    return code;
}

int CompetitorValidator::CheckTransponderUse(const CompetitorEditRequest& request,
                                             const CompetitorEntry& entry, std::string* holder) {
    // Every field is asked about, even after a No, as the operator may correct all at once.
    std::vector<uint32_t> codes;
    bool declined = false;
    for (const std::string& text : entry.transponders) {
        // Read before the test below, because inside the || a first No would skip the questions
        // for the remaining fields.
        const int64_t code = ReadTransponder(text, true);
        declined = declined || code < 0;
        codes.push_back(code < 0 ? 0 : static_cast<uint32_t>(code) & CBaseCompetitor::kNumberMask);
    }
    if (declined) {
        return kGiveUp;
    }
    // Merge rows and the database are not checked for other holders, but the questions about low
    // codes have been asked by now.
    if (request.mode == CompetitorEditRequest::kEditMergeRow || request.OwnerIsDatabase()) {
        return kFree;
    }
    // The same holders as a transfer into the list finds, less those without a registration:
    // placeholders of unknown transponders give theirs up without a question.
    CBaseCompetitor incoming;
    incoming.SetTransponders(codes);
    const CBaseCompetitor* stored =
        request.competitorId == CompetitorEditRequest::kNew
            ? nullptr
            : m_comm.FindCompetitor(request.ownerId, request.competitorId);
    // The stored registration is used rather than the typed one, so the search sees the competitor
    // as the list still holds it.
    if (stored != nullptr) {
        incoming.SetRegistration(stored->GetRegistration());
    }
    const std::vector<CompetitorTransfer::Conflict> conflicts =
        CompetitorTransfer::FindConflicts(m_comm, request.ownerId, incoming);
    // The codes are walked in field order and the first match ends the search: if the first and
    // third fields are both in use, only the first one's holder is named.
    for (const uint32_t code : codes) {
        for (const CompetitorTransfer::Conflict& conflict : conflicts) {
            // A code of 0 is an empty place, and the edited competitor's own hold on a transponder
            // is no conflict.
            if (code == 0 || conflict.transponder != code ||
                conflict.holderId == request.competitorId) {
                continue;
            }
            const CBaseCompetitor* held = m_comm.FindCompetitor(request.ownerId, conflict.holderId);
            if (held == nullptr || held->GetRegistration().empty()) {
                continue;
            }
            if (holder != nullptr) {
                *holder = held->GetNumber() + " - " + held->GetDriverDisplayName(kOwnName);
            }
            return kInUse;
        }
    }
    return kFree;
}
