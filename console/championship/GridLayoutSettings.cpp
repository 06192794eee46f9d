/*
 * Converts the grid layout to and from server settings, flags as 1 or 0 and row counts as plain
 * numbers. Read and Write name the same keys separately, so a key must be changed in both.
 */
#include "console/championship/GridLayoutSettings.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseDataCommInterface.h"

#include <string>

namespace {

int64_t ReadOr(CRMComm& comm, const char* key, int64_t fallback) {
    const int64_t value = comm.GetSettingInt64(key);
    return value == CBaseDataCommInterface::kNoSetting ? fallback : value;
}

// The range is tested on the 64-bit value: cast first, 4294967298 would become 2 and pass.
int RowCount(int64_t value) {
    return value >= GridLayoutSettings::kMinPerRow && value <= GridLayoutSettings::kMaxPerRow
               ? static_cast<int>(value)
               : 2;
}

}  // namespace

GridLayoutSettings GridLayoutSettings::Read(CRMComm& comm) {
    GridLayoutSettings settings;
    // A stored value other than 1 reads as false; an absent one becomes 1 and so true.
    settings.ascending = ReadOr(comm, "Ascending", 1) == 1;
    settings.poleLeft = ReadOr(comm, "PoleLeft", 1) == 1;
    settings.evenRows = RowCount(ReadOr(comm, "EvenRows", 2));
    settings.oddRows = RowCount(ReadOr(comm, "OddRows", 2));
    settings.alphaNumeric = ReadOr(comm, "AlphaNumeric", 0) == 1;
    return settings;
}

int GridLayoutSettings::Write(CRMComm& comm) const {
    const struct {
        const char* key;
        int value;
    } values[] = {{"Ascending", ascending ? 1 : 0},
                  {"PoleLeft", poleLeft ? 1 : 0},
                  {"EvenRows", evenRows},
                  {"OddRows", oddRows},
                  {"AlphaNumeric", alphaNumeric ? 1 : 0}};
    int sent = 0;
    for (const auto& [key, value] : values) {
        std::string stored;
        const std::string text = std::to_string(value);
        // The comparison is between texts, so a stored "02" is replaced by "2".
        if (comm.GetSetting(key, stored) && stored == text) {
            continue;
        }
        comm.SetSetting(key, text);
        ++sent;
    }
    return sent;
}
