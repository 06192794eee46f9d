#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseCompetitor;

// The rules of the incompatible transponder window without widgets: one row per transponder
// code, the newest report on top, with the competitor of the running run that carries it; when
// the window pops up by itself; and the hide box that lasts until the running run changes.
class IncompatibleList {
public:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;
    // The index of the competitor's own name among its driver names.
    static constexpr uint32_t kOwnName = 0xFF;

    enum Column : int {
        kTransponderColumn = 0,
        kNumberColumn = 1,
        kNameColumn = 2,
        kClassColumn = 3
    };

    struct Row {
        uint32_t code = 0;
        std::string transponder;
        std::string number;
        std::string name;
        std::string className;
    };

    // The competitor that carries the code among the running run's, else among its group's;
    // null when none.
    using CompetitorOf = std::function<const CBaseCompetitor*(uint32_t code)>;

    // The codes in the order reported: each moves to the top (or comes in there), with its
    // competitor when there is a running run (a null lookup: none).
    void Add(const std::vector<uint32_t>& codes, const CompetitorOf& competitorOf);
    void Clear() { m_rows.clear(); }
    // Index 0 is the newest.
    const std::vector<Row>& Rows() const { return m_rows; }
    std::string CellText(size_t row, int column) const;

    // Whether a report shows the window.
    bool ShowsOnReport() const { return m_runId != kNoRun && !m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }
    // The server's running run (kNoRun: none). True when it changed, which clears the hide box.
    bool SetRunningRun(uint32_t runId);
    uint32_t GetRunningRun() const { return m_runId; }

private:
    std::vector<Row> m_rows;
    uint32_t m_runId = kNoRun;
    bool m_hidden = false;
};
