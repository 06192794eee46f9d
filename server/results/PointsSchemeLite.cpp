#include "server/results/PointsSchemeLite.h"

CPointsSchemeLite::CPointsSchemeLite() = default;

CPointsSchemeLite::~CPointsSchemeLite() = default;

std::vector<std::string> CPointsSchemeLite::Read(const std::string& text) {
    return m_file.Read(text);
}

double CPointsSchemeLite::GetPoints(int32_t position, int32_t status, int32_t countedCompetitors,
                                    bool qualified) const {
    return m_file.GetPoints(position, status, countedCompetitors, qualified);
}

int32_t CPointsSchemeLite::GetMethod(int32_t status) const {
    const std::string key = GetPointsStatusKey(status);
    return key.empty() ? -1 : m_file.GetMethod(key);
}

double CPointsSchemeLite::GetOtherPoints(int32_t status) const {
    const std::string key = GetPointsStatusKey(status);
    return key.empty() ? 0.0 : m_file.GetOtherPoints(key);
}
