#pragma once

#include <QtCore/QMetaObject>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CLapViewListCtrl;

// For the closing notes, never asserted: how long after the appliance reported a transponder's
// passing the console's passing list shows its row. The simulated appliance reports a passing
// at the instant it happened, so a row's latency is the machine's clock when the list counts it
// less the row's passing time (a local time of day, the computer's zone taken off). Rows are
// taken as the list's model counts them, whatever their place in the list.
class PassingListLatency {
public:
    explicit PassingListLatency(CLapViewListCtrl& list);
    ~PassingListLatency();
    PassingListLatency(const PassingListLatency&) = delete;
    PassingListLatency& operator=(const PassingListLatency&) = delete;

    // "<n> rows: p50 <ms> ms, p99 <ms> ms, worst <ms> ms".
    std::string Describe() const;

private:
    void Look();

    CLapViewListCtrl& m_list;
    QMetaObject::Connection m_inserted;
    std::set<uint32_t> m_seen;
    std::vector<int64_t> m_latenciesUs;
};
