/*
 * Keeps the scheme's content in a scheme file object and hands calls on to it, first turning a
 * numeric status into the key the file object works with. Access by status and access by key
 * therefore reach the same entries.
 */
#include "console/championship/PointsScheme.h"

namespace Championship {

CPointsScheme::CPointsScheme() = default;

CPointsScheme::~CPointsScheme() = default;

std::vector<std::string> CPointsScheme::ReadXml(const std::string& path, const std::string& text) {
    m_path = path;
    return m_file.Read(text);
}

std::vector<uint8_t> CPointsScheme::WriteXml() const {
    const std::string text = m_file.Write();
    // The text's bytes are copied one for one, with no closing zero.
    return std::vector<uint8_t>(text.begin(), text.end());
}

int32_t CPointsScheme::GetMethod(int32_t status) const {
    return m_file.GetMethod(GetPointsStatusKey(status));
}

void CPointsScheme::SetMethod(int32_t status, int32_t method) {
    m_file.SetMethod(GetPointsStatusKey(status), method);
}

double CPointsScheme::GetOtherPoints(int32_t status) const {
    return m_file.GetOtherPoints(GetPointsStatusKey(status));
}

void CPointsScheme::SetOtherPoints(int32_t status, double points) {
    m_file.SetOtherPoints(GetPointsStatusKey(status), points);
}

}  // namespace Championship
