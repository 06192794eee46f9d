/*
 * Carries out list commands on competitors given as an owner id and record ids, and builds the
 * texts that name them. The two changing commands look each id up again, skip those that are gone,
 * queue the rest on the comm object and commit once at the end. The text functions only read, and
 * fall back to a general word or an empty string when the competitor is not found.
 */
#include "console/events/RegistrationCommands.h"

#include "console/events/StartPositions.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

namespace {

constexpr uint32_t kOwnName = 0xFF;
constexpr size_t kInfoTipBytes = 254;
constexpr size_t kIconTextBytes = 199;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The limit counts bytes, not characters: with 254 allowed, 253 ASCII letters followed by a
// two-byte letter give 253 bytes, since half a letter would be invalid UTF-8.
std::string Cut(std::string text, size_t maxBytes) {
    text.resize(Utf8Prefix(text, maxBytes));
    return text;
}

}  // namespace

bool RegistrationCommands::DeleteCompetitors(CRMComm& comm, uint32_t ownerId,
                                             const std::vector<uint32_t>& ids) {
    if (ownerId == kNoOwner || ids.empty()) {
        return false;
    }
    // The grid is read before the deletions are queued: it is what the operator saw.
    std::vector<StartPositions::Entry> grid;
    if (IsRun(ownerId)) {
        grid = StartPositions::Read(comm, ownerId);
    }
    size_t queued = 0;
    for (const uint32_t id : ids) {
        // Ids deleted in the meantime are passed over; if that leaves none, neither grid changes
        // nor a commit follow.
        if (comm.FindCompetitor(ownerId, id) != nullptr) {
            comm.DeleteCompetitor(ownerId, id);
            ++queued;
        }
    }
    if (queued == 0) {
        return false;
    }
    // The new start places are queued before the commit, so that they go out together with the
    // deletions.
    if (IsRun(ownerId)) {
        StartPositions::Queue(comm, ownerId, StartPositions::AfterDelete(grid, ids));
    }
    return comm.CommitChanges(0, 0);
}

size_t RegistrationCommands::ResetTransponders(CRMComm& comm, uint32_t ownerId,
                                               const std::vector<uint32_t>& ids) {
    if (ownerId == kNoOwner) {
        return 0;
    }
    // An owner such as 0x40000005 is a run: bit 30 is set and bit 31 clear.
    const bool run = IsRun(ownerId);
    size_t reset = 0;
    for (const uint32_t id : ids) {
        const CBaseCompetitor* competitor = comm.FindCompetitor(ownerId, id);
        if (competitor == nullptr || (run && competitor->GetRegistration().empty())) {
            continue;
        }
        // Without a modifiable record the competitor is neither changed nor counted.
        if (CModifyCompetitor* record = comm.ModifyCompetitor(ownerId, id)) {
            record->ClearTransponders();
            ++reset;
        }
    }
    if (reset > 0) {
        comm.CommitChanges(0, 0);
    }
    return reset;
}

void RegistrationCommands::PrintParameters(CParameters& parameters, uint32_t ownerId,
                                           const std::vector<uint32_t>& ids) {
    parameters.SetUInt("UniqueID", ownerId);
    std::string filter;
    for (const uint32_t id : ids) {
        if (!filter.empty()) {
            filter += ",";
        }
        // Ids are written as signed numbers, so 0xFFFFFFFE becomes "-2".
        filter += std::to_string(static_cast<int32_t>(id));
    }
    parameters.SetString("FilterCompetitors", filter);
}

std::string RegistrationCommands::SelectionName(CRMComm& comm, uint32_t ownerId,
                                                const std::vector<uint32_t>& ids) {
    // Two or more ids are not looked up; a single id that is not found falls through to the
    // singular word.
    if (ids.size() >= 2) {
        return Text("lgLabel_Competitors");
    }
    if (ids.size() == 1) {
        if (const CBaseCompetitor* competitor = comm.FindCompetitor(ownerId, ids.front())) {
            return EscapeAmpersands(competitor->GetDriverDisplayName(kOwnName));
        }
    }
    return Text("lgLabel_Competitor");
}

std::string RegistrationCommands::InfoTip(CRMComm& comm, uint32_t ownerId, uint32_t id) {
    const CBaseCompetitor* competitor = comm.FindCompetitor(ownerId, id);
    if (competitor == nullptr) {
        return {};
    }
    // The class stands last, so an overlong tip loses it first. The line break counts towards the
    // limit.
    return Cut(competitor->GetNumber() + " " + competitor->GetDriverDisplayName(kOwnName) + "\r\n" +
                   competitor->GetClass(),
               kInfoTipBytes);
}

std::string RegistrationCommands::IconText(CRMComm& comm, uint32_t ownerId, uint32_t id) {
    const CBaseCompetitor* competitor = comm.FindCompetitor(ownerId, id);
    if (competitor == nullptr) {
        return {};
    }
    return Cut(competitor->GetNumber() + " " + competitor->GetDriverDisplayName(kOwnName),
               kIconTextBytes);
}

std::string RegistrationCommands::DragLabel(
    const std::vector<std::pair<std::string, std::string>>& rows) {
    // An empty list also gets the text for several competitors.
    if (rows.size() == 1) {
        return EscapeAmpersands(rows.front().first) + "  " + EscapeAmpersands(rows.front().second);
    }
    return Text("lgLabel_Multiple_Competitors");
}
