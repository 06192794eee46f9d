#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The status key of a competitor status: "DNF" for 2, 4 and 5, "DNS" for 6, "DQ" for 3 and 7,
// the empty text for every other status.
std::string GetPointsStatusKey(int32_t status);

// What a points scheme file holds: the points of each finishing position and the rules of the
// statuses "DNF", "DNS", "DQ" and "NOT_CLASSIFIED"; and the one rule by which the console and the
// result engine read such a file and score with it, so that one file gives the same points on
// either side.
//
// The file is UTF-8 XML without a declaration: a POINTS element ("name", "assigntype") holding
// one POS element ("pos", "points") per position and an OTHER element with one element per
// status key ("method", "points"), in key order.
class CPointsSchemeFile {
public:
    // How the points of a position are found.
    static constexpr int32_t kAssignTable = 0;
    static constexpr int32_t kAssignAscending = 1;
    static constexpr int32_t kAssignDescending = 2;

    // How a status key is scored; any other value scores the points of the position.
    static constexpr int32_t kMethodNoPoints = 0;
    static constexpr int32_t kMethodFixedPoints = 1;
    static constexpr int32_t kMethodPositionPoints = 2;

    // The positions a table may hold.
    static constexpr int32_t kFirstPosition = 1;
    static constexpr int32_t kLastPosition = 2000;

    static constexpr const char* kNotClassified = "NOT_CLASSIFIED";

    // No name, assign type 0, an empty table; "DNF", "DNS" and "NOT_CLASSIFIED" score their
    // position, "DQ" no points, and no key has fixed points.
    CPointsSchemeFile();

    // Reads a scheme text over what is held. Reading never fails: without a POINTS element
    // nothing is read; a POS whose position lies outside 1 to 2000 is skipped and the reading
    // goes on; the table only grows, so positions in any order fill it; OTHER is read wherever
    // it stands among the positions, its keys in key order (a key listed before one found
    // earlier is passed over). Last, assign types 1 and 2 take the name of the built-in scheme
    // in the user's language. Returns one line for each element skipped, for the caller's log.
    std::vector<std::string> Read(const std::string& text);
    // Whether the text is a points scheme: well-formed XML whose first element is POINTS.
    static bool IsSchemeText(const std::string& text);
    // The scheme file: the whole table, then every status key in key order.
    std::string Write() const;

    // The points of a 1-based position for a competitor status, among `count` competitors
    // sharing the points (the descending assign type counts down from it, never below 0).
    double GetPoints(int32_t position, int32_t status, int32_t count, bool classified) const;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int32_t GetAssignType() const { return m_assignType; }
    void SetAssignType(int32_t type) { m_assignType = type; }
    // Element i holds the points of position i + 1.
    std::vector<double>& GetTable() { return m_table; }
    const std::vector<double>& GetTable() const { return m_table; }

    // The key's method, -1 when the key has none.
    int32_t GetMethod(const std::string& key) const;
    void SetMethod(const std::string& key, int32_t method);
    // The key's fixed points, 0 when the key has none.
    double GetOtherPoints(const std::string& key) const;
    void SetOtherPoints(const std::string& key, double points);
    const std::map<std::string, int32_t>& GetMethods() const { return m_methods; }

private:
    std::string m_name;
    int32_t m_assignType = kAssignTable;
    // Ordered byte by byte: "DNF", "DNS", "DQ", "NOT_CLASSIFIED".
    std::map<std::string, int32_t> m_methods;
    std::map<std::string, double> m_fixedPoints;
    std::vector<double> m_table;
};
