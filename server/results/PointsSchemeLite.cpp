#include "server/results/PointsSchemeLite.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

#include <array>

namespace {

constexpr const char* kDnf = "DNF";
constexpr const char* kDns = "DNS";
constexpr const char* kDq = "DQ";
constexpr const char* kNotClassified = "NOT_CLASSIFIED";

// The status rules in the order the scheme must list them.
struct StatusRule {
    const char* key;
    const char16_t* element;
};
constexpr std::array<StatusRule, 4> kStatusRules = {{
    {kDnf, u"DNF"},
    {kDns, u"DNS"},
    {kDq, u"DQ"},
    {kNotClassified, u"NOT_CLASSIFIED"},
}};

}  // namespace

CPointsSchemeLite::CPointsSchemeLite()
    : m_methods{{kDnf, kMethodPositionPoints},
                {kDns, kMethodPositionPoints},
                {kDq, kMethodNoPoints},
                {kNotClassified, kMethodPositionPoints}},
      m_fixedPoints{{kDnf, 0.0}, {kDns, 0.0}, {kDq, 0.0}, {kNotClassified, 0.0}} {}

CPointsSchemeLite::~CPointsSchemeLite() = default;

void CPointsSchemeLite::Read(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (document.FindElement(u"POINTS")) {
        m_name = document.GetAttributeUtf8("name");
        const std::string assignment = document.GetAttributeUtf8("assigntype");
        if (!assignment.empty()) {
            m_assignmentType = ParseInt(assignment);
        }
        if (document.EnterElement()) {
            // An invalid position ends the reading there: what came before it stays, and the
            // status rules after it are not read.
            bool positionsValid = true;
            while (document.FindElement(u"POS")) {
                const int32_t position = ParseInt(document.GetAttributeUtf8("pos"));
                if (position < kFirstPosition || position > kLastPosition) {
                    positionsValid = false;
                    break;
                }
                const auto size = static_cast<size_t>(position);
                if (m_pointsTable.size() < size) {
                    m_pointsTable.resize(size, 0.0);
                }
                m_pointsTable[size - 1] = ParseFloat(document.GetAttributeUtf8("points"));
            }
            if (positionsValid && document.FindElement(u"OTHER") && document.EnterElement()) {
                // Each rule is searched after the one found before it, so a rule listed out of
                // order is passed over.
                for (const StatusRule& rule : kStatusRules) {
                    if (document.FindElement(rule.element)) {
                        m_methods[rule.key] = ParseInt(document.GetAttributeUtf8("method"));
                        m_fixedPoints[rule.key] = ParseFloat(document.GetAttributeUtf8("points"));
                    }
                }
                document.LeaveElement();
            }
        }
    }
    if (m_assignmentType == kAssignAscending) {
        m_name = CLanguages::CurrentText("lgLabel_Ascending_Points");
    } else if (m_assignmentType == kAssignDescending) {
        m_name = CLanguages::CurrentText("lgLabel_Descending_Points");
    }
}

double CPointsSchemeLite::GetPoints(int32_t position, int32_t status, int32_t countedCompetitors,
                                    bool qualified) const {
    double basePoints = 0.0;
    if (position >= 1 && static_cast<size_t>(position) <= m_pointsTable.size()) {
        basePoints = m_pointsTable[static_cast<size_t>(position) - 1];
    }
    if (m_assignmentType == kAssignAscending) {
        basePoints = position;
    } else if (m_assignmentType == kAssignDescending) {
        basePoints = static_cast<double>(int64_t{countedCompetitors} - position + 1);
    }

    const char* key = StatusKey(status);
    auto method = key != nullptr ? m_methods.find(key) : m_methods.end();
    if (method == m_methods.end() && !qualified) {
        key = kNotClassified;
        method = m_methods.find(key);
    }
    if (method == m_methods.end()) {
        return basePoints;
    }
    switch (method->second) {
    case kMethodNoPoints:
        return 0.0;
    case kMethodFixedPoints: {
        const auto fixed = m_fixedPoints.find(key);
        return fixed != m_fixedPoints.end() ? fixed->second : 0.0;
    }
    default:
        return basePoints;
    }
}

int32_t CPointsSchemeLite::GetMethod(int32_t status) const {
    const char* key = StatusKey(status);
    if (key == nullptr) {
        return -1;
    }
    const auto method = m_methods.find(key);
    return method != m_methods.end() ? method->second : -1;
}

double CPointsSchemeLite::GetOtherPoints(int32_t status) const {
    const char* key = StatusKey(status);
    if (key == nullptr) {
        return 0.0;
    }
    const auto fixed = m_fixedPoints.find(key);
    return fixed != m_fixedPoints.end() ? fixed->second : 0.0;
}

const char* CPointsSchemeLite::StatusKey(int32_t status) {
    switch (status) {
    case 2:
    case 4:
    case 5:
        return kDnf;
    case 3:
    case 7:
        return kDq;
    case 6:
        return kDns;
    default:
        return nullptr;
    }
}
