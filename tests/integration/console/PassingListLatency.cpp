/*
 * Measures how late passing rows appear. The constructor marks the rows already listed as seen,
 * each insertion into the model then triggers a scan that times the new ones, and Describe
 * condenses the collected microseconds into one line.
 */
#include "tests/integration/console/PassingListLatency.h"

#include "bench/Percentile.h"
#include "console/timing/LapViewListCtrl.h"
#include "core/comm/RMLapViewRow.h"
#include "tests/integration/LiveRace.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <ctime>
#include <sstream>

namespace {

// Local time less universal time of this computer now, in microseconds.
int64_t ZoneUs() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Two hours east of universal time gives 7200 s, so 7,200,000,000 us; the cast comes before
    // the product because that exceeds 32 bits.
    return static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
}

}  // namespace

PassingListLatency::PassingListLatency(CLapViewListCtrl& list) : m_list(list) {
    // Rows already listed are not measured.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (const CRMLapViewRow* row = m_list.GetRowAt(i)) {
            m_seen.insert(row->GetId());
        }
    }
    m_inserted =
        QObject::connect(m_list.model(), &QAbstractItemModel::rowsInserted, [this] { Look(); });
}

PassingListLatency::~PassingListLatency() {
    QObject::disconnect(m_inserted);
}

void PassingListLatency::Look() {
    // One clock reading serves the whole scan, shifted to local time to match the rows' passing
    // times.
    const int64_t now = LiveRace::NowUtc() + ZoneUs();
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const CRMLapViewRow* row = m_list.GetRowAt(i);
        // The id is recorded before the kind and time are checked, so a row first seen without a
        // passing time is not measured later.
        if (row == nullptr || !m_seen.insert(row->GetId()).second) {
            continue;
        }
        if (row->GetKind() == CRMLapViewRow::kKindTransponder && row->HasPassingTime()) {
            m_latenciesUs.push_back(now - row->GetPassingTime());
        }
    }
}

std::string PassingListLatency::Describe() const {
    const int64_t worst =
        m_latenciesUs.empty() ? 0 : *std::max_element(m_latenciesUs.begin(), m_latenciesUs.end());
    std::ostringstream text;
    text << m_latenciesUs.size() << " rows: p50 " << Percentile(m_latenciesUs, 0.5) << " ms, p99 "
         << Percentile(m_latenciesUs, 0.99) << " ms, worst " << static_cast<double>(worst) / 1000
         << " ms";
    return text.str();
}
