/*
 * Reads the five grid settings from the comm into members, replacing unset or unusable values by
 * defaults, and hands all five back in Apply.
 */
#include "console/setup/StartingGridPageModel.h"

#include "core/comm/RMComm.h"

namespace {

// An unset key (or -1) has all ones in its low 32 bits: the default applies.
int64_t Read(CRMComm& comm, const char* key, int64_t fallback) {
    const int64_t value = comm.GetSettingInt64(key);
    return SettingLow32(value) == -1 ? fallback : value;
}

}  // namespace

StartingGridPageModel::StartingGridPageModel(CRMComm& comm) : m_comm(comm) {}

// A count out of range becomes the default, not the nearest limit: 0 and 7 both give 2. The 64-bit
// parameter lets an oversized value fail the range check instead of being cut down to a valid one.
int StartingGridPageModel::Clamp(int64_t count) {
    return count >= kMinPerRow && count <= kMaxPerRow ? static_cast<int>(count) : kDefaultPerRow;
}

void StartingGridPageModel::Read() {
    // The :: is needed, as the member Read hides the helper of the same name.
    m_ascending = ::Read(m_comm, "Ascending", 1) != 0;
    m_poleLeft = ::Read(m_comm, "PoleLeft", 1) != 0;
    m_oddRows = Clamp(::Read(m_comm, "OddRows", kDefaultPerRow));
    m_evenRows = Clamp(::Read(m_comm, "EvenRows", kDefaultPerRow));
    m_alphaNumeric = ::Read(m_comm, "AlphaNumeric", 0) == 1;
}

void StartingGridPageModel::Apply() {
    m_comm.SetSettingInt("Ascending", m_ascending ? 1 : 0);
    m_comm.SetSettingInt("PoleLeft", m_poleLeft ? 1 : 0);
    m_comm.SetSettingInt("EvenRows", m_evenRows);
    m_comm.SetSettingInt("OddRows", m_oddRows);
    m_comm.SetSettingInt("AlphaNumeric", m_alphaNumeric ? 1 : 0);
}
