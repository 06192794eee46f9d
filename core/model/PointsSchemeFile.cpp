/*
 * Turns points scheme XML into a position table and a rule per status, writes both back as XML,
 * and scores a competitor from them. Read and Write work on the same members that GetPoints looks
 * up, so a scheme scores as soon as it is read. GetPointsStatusKey links a numeric status to the
 * key under which m_methods and m_fixedPoints hold its rule. The constructor fills both maps, and
 * Read changes only the entries it finds, so a status left out of the text keeps the rule held
 * before.
 */
#include "core/model/PointsSchemeFile.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

#include <array>
#include <cmath>

namespace {

constexpr const char* kDnf = "DNF";
constexpr const char* kDns = "DNS";
constexpr const char* kDq = "DQ";

// The status keys in the order the file lists them, with their element names.
struct StatusElement {
    const char* key;
    const char16_t* element;
};
// Read searches onward from the element it found last, so this order must stay the byte order of
// m_methods in which Write puts the keys out.
constexpr std::array<StatusElement, 4> kStatusElements{{
    {kDnf, u"DNF"},
    {kDns, u"DNS"},
    {kDq, u"DQ"},
    {CPointsSchemeFile::kNotClassified, u"NOT_CLASSIFIED"},
}};

// Points within 0.0001 of zero are written as 0; the others with fifteen significant digits, so
// that a value typed in reads back unchanged.
std::string PointsText(double points) {
    // The bound ignores the sign and includes its ends: -0.0001 is written as 0, while 0.0002
    // keeps its digits.
    return std::fabs(points) <= 0.0001 ? std::string("0") : FormatDoubleStored(points);
}

}  // namespace

std::string GetPointsStatusKey(int32_t status) {
    switch (status) {
        case 2:
        case 4:
        case 5:
            return kDnf;
        case 6:
            return kDns;
        case 3:
        case 7:
            return kDq;
        default:
            // The constructor sets no rule under the empty text, so GetPoints goes on to ask
            // whether the competitor is classified.
            return std::string();
    }
}

CPointsSchemeFile::CPointsSchemeFile()
    : m_methods{{kDnf, kMethodPositionPoints},
                {kDns, kMethodPositionPoints},
                {kDq, kMethodNoPoints},
                {kNotClassified, kMethodPositionPoints}},
      m_fixedPoints{{kDnf, 0.0}, {kDns, 0.0}, {kDq, 0.0}, {kNotClassified, 0.0}} {}

std::vector<std::string> CPointsSchemeFile::Read(const std::string& text) {
    std::vector<std::string> skipped;
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (document.FindElement(u"POINTS")) {
        m_name = document.GetAttributeUtf8("name");
        const std::string assignType = document.GetAttributeUtf8("assigntype");
        // A scheme without the attribute keeps the assign type held so far.
        if (!assignType.empty()) {
            m_assignType = ParseInt(assignType);
        }
        if (document.EnterElement()) {
            while (document.FindElement(u"POS")) {
                const std::string positionText = document.GetAttributeUtf8("pos");
                const int32_t position = ParseInt(positionText);
                // Besides refusing 0 and negative numbers, the range caps the table, so a damaged
                // number cannot make it grow beyond 2000 entries.
                if (position < kFirstPosition || position > kLastPosition) {
                    // One damaged position must not cost the others, nor the status rules.
                    skipped.push_back("Invalid position \"" + positionText +
                                      "\" skipped in points scheme \"" + m_name + "\"");
                    continue;
                }
                const auto size = static_cast<size_t>(position);
                // On an empty table, position 3 makes three entries and fills the last, leaving
                // 0.0 for positions 1 and 2 until they are read. A position listed twice keeps its
                // later points.
                if (m_table.size() < size) {
                    m_table.resize(size, 0.0);
                }
                m_table[size - 1] = ParseFloat(document.GetAttributeUtf8("points"));
            }
        }
        // The status rules are read wherever they stand among the positions.
        if (document.FindElement(u"/POINTS/OTHER") && document.EnterElement()) {
            for (const StatusElement& status : kStatusElements) {
                if (document.FindElement(status.element)) {
                    m_methods[status.key] = ParseInt(document.GetAttributeUtf8("method"));
                    m_fixedPoints[status.key] = ParseFloat(document.GetAttributeUtf8("points"));
                }
            }
        }
    }
    // Write stores this translated name like any other, and the next Read replaces it with the
    // text of its own user's language.
    if (m_assignType == kAssignAscending) {
        m_name = CLanguages::CurrentText("lgLabel_Ascending_Points");
    } else if (m_assignType == kAssignDescending) {
        m_name = CLanguages::CurrentText("lgLabel_Descending_Points");
    }
    return skipped;
}

bool CPointsSchemeFile::IsSchemeText(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    return document.IsDocumentWellFormed() && document.FindElement(nullptr) &&
           document.GetNodeName() == u"POINTS";
}

std::string CPointsSchemeFile::Write() const {
    CXmlDocument document;
    document.AddElementUtf8("POINTS", std::string());
    document.SetAttributeUtf8("name", m_name);
    document.SetAttributeIntUtf8("assigntype", m_assignType);
    document.EnterElement();
    int32_t position = kFirstPosition;
    for (const double points : m_table) {
        document.AddElementUtf8("POS", std::string());
        document.SetAttributeIntUtf8("pos", position++);
        document.SetAttributeUtf8("points", PointsText(points));
    }
    document.AddElementUtf8("OTHER", std::string());
    document.EnterElement();
    // The methods decide which keys are written: a key that has only fixed points is left out, and
    // one that has only a method gets 0 points.
    for (const auto& [key, method] : m_methods) {
        document.AddElementUtf8(key, std::string());
        document.SetAttributeIntUtf8("method", method);
        document.SetAttributeUtf8("points", PointsText(GetOtherPoints(key)));
    }
    document.LeaveElement();
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

// Finds the points of the position first, then lets the rule of the status keep them, replace them
// or drop them.
double CPointsSchemeFile::GetPoints(int32_t position, int32_t status, int32_t count,
                                    bool classified) const {
    double positionPoints = 0.0;
    // A position below 1 or past the table scores 0; testing the lower bound first keeps a
    // negative number from becoming a huge index.
    if (position >= kFirstPosition && static_cast<size_t>(position) <= m_table.size()) {
        positionPoints = m_table[static_cast<size_t>(position) - 1];
    }
    if (m_assignType == kAssignAscending) {
        positionPoints = position;
    } else if (m_assignType == kAssignDescending) {
        // Positions beyond the count score nothing rather than less than nothing.
        const int64_t points = int64_t{count} - position + 1;
        // Among 10 competitors, position 3 scores 10 - 3 + 1 = 8 and position 12 scores 0. The
        // 64-bit sum cannot overflow.
        positionPoints = static_cast<double>(points > 0 ? points : 0);
    }

    std::string key = GetPointsStatusKey(status);
    auto method = m_methods.find(key);
    // A status with a rule of its own keeps it even when unclassified: status 6 scores by "DNS",
    // but an unclassified status 0 scores by "NOT_CLASSIFIED".
    if (method == m_methods.end() && !classified) {
        key = kNotClassified;
        method = m_methods.find(key);
    }
    if (method == m_methods.end()) {
        return positionPoints;
    }
    switch (method->second) {
        case kMethodNoPoints:
            return 0.0;
        case kMethodFixedPoints:
            return GetOtherPoints(key);
        default:
            return positionPoints;
    }
}

int32_t CPointsSchemeFile::GetMethod(const std::string& key) const {
    const auto method = m_methods.find(key);
    return method != m_methods.end() ? method->second : -1;
}

void CPointsSchemeFile::SetMethod(const std::string& key, int32_t method) {
    m_methods[key] = method;
}

double CPointsSchemeFile::GetOtherPoints(const std::string& key) const {
    const auto points = m_fixedPoints.find(key);
    return points != m_fixedPoints.end() ? points->second : 0.0;
}

void CPointsSchemeFile::SetOtherPoints(const std::string& key, double points) {
    // The points count only while the key's method is kMethodFixedPoints; setting them does not
    // change the method.
    m_fixedPoints[key] = points;
}
