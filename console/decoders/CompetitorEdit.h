#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseCompetitor;
class CRMComm;

// The rules of the diagnostics competitor editor: what its inputs start with and what OK writes.
// The hidden choice always starts from the competitor's hidden bit, so editing a hidden
// competitor keeps it hidden whatever its registration. One modification and one commit per OK;
// the points and the transponders are shown but not written. No widget.
class CompetitorEdit {
public:
    struct Values {
        std::string registration;
        std::string number;
        std::string firstName;
        std::string lastName;
        std::string className;
        bool hidden = false;
        // One text per additional competitor field, in field order.
        std::vector<std::string> additional;
        std::vector<uint32_t> transponders;
    };

    // The inputs for a competitor, or empty ones for a new competitor (null).
    static Values Load(const CBaseCompetitor* competitor, size_t additionalFields);

    // Writes the values to the competitor (kNewCompetitor: a new one) of a run the store holds
    // and commits. False, with nothing sent, for an event owner or a run or competitor that is
    // gone: the dialog then closes without a change.
    static constexpr uint32_t kNewCompetitor = 0xFFFFFFFF;
    static bool Commit(CRMComm& comm, uint32_t ownerId, uint32_t competitorId,
                       const Values& values);
};
