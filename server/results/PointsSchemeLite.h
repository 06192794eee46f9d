#pragma once

#include "core/model/PointsSchemeFile.h"

#include <cstdint>
#include <string>
#include <vector>

// A points scheme as the result engine reads it from a run: the points of each finishing position
// and how competitors who did not finish, did not start, were disqualified or were not classified
// score. The text is the scheme's file as the console writes it, read by the rule the console
// reads it by; reading never fails, whatever the text holds: what cannot be read keeps its
// default.
//
// Competitor statuses: 2, 4 and 5 score by the "DNF" rule, 6 by "DNS", 3 and 7 by "DQ"; the
// others have no rule of their own and score by "NOT_CLASSIFIED" when not qualified.
class CPointsSchemeLite {
public:
    // How the base points of a position are found.
    static constexpr int32_t kAssignTable = CPointsSchemeFile::kAssignTable;
    static constexpr int32_t kAssignAscending = CPointsSchemeFile::kAssignAscending;
    static constexpr int32_t kAssignDescending = CPointsSchemeFile::kAssignDescending;

    // How a status is scored; any other value scores the points of the position.
    static constexpr int32_t kMethodNoPoints = CPointsSchemeFile::kMethodNoPoints;
    static constexpr int32_t kMethodFixedPoints = CPointsSchemeFile::kMethodFixedPoints;
    static constexpr int32_t kMethodPositionPoints = CPointsSchemeFile::kMethodPositionPoints;

    // The positions a scheme's table may hold.
    static constexpr int64_t kFirstPosition = CPointsSchemeFile::kFirstPosition;
    static constexpr int64_t kLastPosition = CPointsSchemeFile::kLastPosition;

    CPointsSchemeLite();
    virtual ~CPointsSchemeLite();

    // Fills the scheme from its text over what the scheme holds already; one line for each
    // element skipped, for the caller's log.
    std::vector<std::string> Read(const std::string& text);

    double GetPoints(int32_t position, int32_t status, int32_t countedCompetitors,
                     bool qualified) const;
    // The method of the status's rule; -1 when the status has none.
    int32_t GetMethod(int32_t status) const;
    // The fixed points of the status's rule; 0.0 when it has none.
    double GetOtherPoints(int32_t status) const;

    const std::string& GetName() const { return m_file.GetName(); }
    int32_t GetAssignmentType() const { return m_file.GetAssignType(); }
    // Entry n-1 holds the points of position n.
    const std::vector<double>& GetPointsTable() const { return m_file.GetTable(); }

private:
    CPointsSchemeFile m_file;
};
