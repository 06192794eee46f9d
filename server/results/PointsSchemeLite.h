#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A points scheme as the result engine reads it from a run: the points of each finishing position
// and how competitors who did not finish, did not start, were disqualified or were not classified
// score. The text is the scheme's XML as the console writes it; reading never fails, whatever the
// text holds: what cannot be read keeps its default.
//
// Competitor statuses: 2, 4 and 5 score by the "DNF" rule, 6 by "DNS", 3 and 7 by "DQ"; the
// others have no rule of their own and score by "NOT_CLASSIFIED" when not qualified.
class CPointsSchemeLite {
public:
    // How the base points of a position are found.
    static constexpr int32_t kAssignTable = 0;
    static constexpr int32_t kAssignAscending = 1;
    static constexpr int32_t kAssignDescending = 2;

    // How a status is scored; any other value scores the points of the position.
    static constexpr int32_t kMethodNoPoints = 0;
    static constexpr int32_t kMethodFixedPoints = 1;
    static constexpr int32_t kMethodPositionPoints = 2;

    // The positions a scheme's table may hold.
    static constexpr int64_t kFirstPosition = 1;
    static constexpr int64_t kLastPosition = 2000;

    CPointsSchemeLite();
    virtual ~CPointsSchemeLite();

    // Fills the scheme from its text over what the scheme holds already.
    void Read(const std::string& text);

    double GetPoints(int32_t position, int32_t status, int32_t countedCompetitors,
                     bool qualified) const;
    // The method of the status's rule; -1 when the status has none.
    int32_t GetMethod(int32_t status) const;
    // The fixed points of the status's rule; 0.0 when it has none.
    double GetOtherPoints(int32_t status) const;

    const std::string& GetName() const { return m_name; }
    int32_t GetAssignmentType() const { return m_assignmentType; }
    // Entry n-1 holds the points of position n.
    const std::vector<double>& GetPointsTable() const { return m_pointsTable; }

private:
    // The rule name of a status; null when the status has no rule of its own.
    static const char* StatusKey(int32_t status);

    std::string m_name;
    int32_t m_assignmentType = kAssignTable;
    std::map<std::string, int32_t> m_methods;
    std::map<std::string, double> m_fixedPoints;
    std::vector<double> m_pointsTable;
};
