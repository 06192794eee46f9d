#pragma once

#include "core/model/ResultsObserver.h"
#include "server/views/BaseView.h"

#include <cstdint>
#include <string>

class CBaseSection;
class CResultRow;
class CResultTable;

// The base of the views that show one run's results: it binds the view to the run's result table
// named by the parameter UniqueID, reads the display settings these views share (decimals,
// ShowHidden, the order kind from SortType, the run's type and ClassFilter) and adds the column
// families several of them show (lap times, pit stops, drivers, sections, best sections).
//
// Used on the result manager's thread.
class CBaseResultView : public CBaseView, public CResultsObserver {
public:
    // Order kinds: the per-order values of a result row and the table's lists.
    static constexpr int kRaceOrder = 0;
    static constexpr int kQualifyingOrder = 1;
    static constexpr int kRaceOrderByClass = 2;
    static constexpr int kQualifyingOrderByClass = 3;

    // The section lists of the run's track.
    enum class SectionList { kResult, kLap, kPit };

    CBaseResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CBaseResultView() override;

    // Reads the parameters, binds the table and derives the order kind; false, with no table
    // bound, when the store has no such run. Adds no column.
    bool DefineColumns() override;
    // Only while a table is bound and has loaded its data.
    void SendAllRows(const CClient& client) override;
    // The run's settings changed: the order kind again.
    void OnResultsChanged4(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    void UpdateOrderKind();
    // The key as a number; absent: the default; outside 0-4: the server's default time decimals.
    int ReadDecimals(const std::string& key, int defaultDecimals) const;
    // 0 section, 1 speed, 2 difference decimals.
    int GetDecimals(int which) const;

    int GetOrderKind() const { return m_orderKind; }
    bool GetShowHidden() const { return m_showHidden; }
    const std::string& GetClassFilter() const { return m_classFilter; }
    CResultTable* GetTable() const { return m_table; }
    // While the table loads the run's data no row is filled.
    bool IsLoading() const;
    // The competitor's hidden flag is what ShowHidden asks for and its class passes the filter.
    bool IsRowShown(const CResultRow& row) const;

    // Column families; each opens its group, also when it adds no column.
    void AddLaptimeColumns();
    void AddPitColumns();
    void AddDriverColumns();
    void AddSectionColumns();
    void AddBestSectionColumns();
    // The sections of the lap off the pit lane, and those of the pit lane.
    void AddTrackSectionColumns();
    void AddPitSectionColumns();

    // The result sections of the run's track, in track order.
    size_t GetSectionCount() const;
    const CBaseSection* GetSection(size_t index) const;
    // The sections of one list of the run's track, in track order; none without a track.
    size_t GetSectionCount(SectionList list) const;
    const CBaseSection* GetSection(SectionList list, size_t index) const;
    static bool ShowsSpeed(const CBaseSection& section);
    static bool ShowsTime(const CBaseSection& section);

protected:
    std::string& ClassFilter() { return m_classFilter; }

private:
    // Result sections as best sections count their first column by place in the list.
    void AddSectionFamily(const char* group, SectionList list, bool best, const char* firstKey,
                          const char* timeKey);

    int m_sectionDecimals = 4;
    int m_speedDecimals = 1;
    int m_diffDecimals = 4;
    bool m_showHidden = false;
    int m_orderKind = kRaceOrder;
    std::string m_classFilter;
    CResultTable* m_table = nullptr;
};
