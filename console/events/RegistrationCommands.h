#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CParameters;
class CRMComm;

// The registration view's commands on the competitors selected in its list, without the list:
// the owner is the group (or event) or run the list shows, the ids are the selected rows' record
// ids in list order. Each command is one commit. User interface thread.
class RegistrationCommands {
public:
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;

    static bool IsRun(uint32_t ownerId) {
        return ownerId != kNoOwner && (ownerId & 0x40000000) != 0 && (ownerId & 0x80000000) == 0;
    }

    // Deletes the competitors; in a run the others close the gaps on the grid (StartPositions).
    // False when nothing was sent.
    static bool DeleteCompetitors(CRMComm& comm, uint32_t ownerId,
                                  const std::vector<uint32_t>& ids);
    // Empties the transponder lists of the competitors. In a run a competitor without
    // registration keeps its transponders: they are all that ties it to its passings. The number
    // of competitors reset.
    static size_t ResetTransponders(CRMComm& comm, uint32_t ownerId,
                                    const std::vector<uint32_t>& ids);
    // "UniqueID" the owner and "FilterCompetitors" the ids ("7,12"; empty for none).
    static void PrintParameters(CParameters& parameters, uint32_t ownerId,
                                const std::vector<uint32_t>& ids);

    // What the menu's "%s" names: the one selected competitor's display name (with "&" doubled),
    // else the word for competitors (two or more) or a competitor (none).
    static std::string SelectionName(CRMComm& comm, uint32_t ownerId,
                                     const std::vector<uint32_t>& ids);
    // The row's tip: number and display name, then the class on a second line; empty when the
    // competitor is not found. At most 254 bytes, cut on a character boundary.
    static std::string InfoTip(CRMComm& comm, uint32_t ownerId, uint32_t id);
    // The icon view's item text: number and display name, at most 199 bytes.
    static std::string IconText(CRMComm& comm, uint32_t ownerId, uint32_t id);
    // The drag label of the selection: "number  name" of one row ("&" doubled), or
    // the text for several competitors.
    static std::string DragLabel(const std::vector<std::pair<std::string, std::string>>& rows);
};
