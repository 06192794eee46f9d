// A view list with 40 rows in view over a 5,000-row results view and 50 records selected, fed
// row updates that each move two rows, as the server sends them at 20 updates a second: each
// update with the list (selection saved and restored, item count, the rows in view drawn, and
// painted) beside the same updates applied to the view alone in the same run, with the rows
// moving anywhere in the view and with every update moving rows in view; and the list's 500 ms
// redraw of every row in view. The list's share of a core at 20 updates a second is
// 20 x (list update - view alone) + 2 x redraw, per second. The timing window's result list is
// measured the same way on a view with the columns it reads besides (position in class, class,
// marker, registration), state codes in the cells, and the run's 5,000 competitors, whose records
// give its class pictures and correction marks: shown by class, with its class lines.
#include "console/controls/RMListCtrl.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Run.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace VM = ViewMessages;

namespace {

constexpr int kRows = 5000;
constexpr int kInView = 40;
constexpr int kSelected = 50;
// The updates run as a cycle: these swaps of two rows' positions, then the same undone.
constexpr int kSwaps = 500;

const char* const kKeys[] = {"lgHeader_Pos",  "lgHeader_No",      "lgHeader_Name",
                             "lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_Diff"};
// The timing result list's columns besides: DWord, text, DWord, text.
const char* const kTimingKeys[] = {"lgHeader_PosInClass", "lgHeader_Class", "lgHeader_Marker",
                                   "lgHeader_Car_RegNumber"};
constexpr int kClasses = 8;

// The timing list's rows carry state codes (every one the list maps, and others) and a
// competitor of each class; one in ten was never registered.
Bytes MakeRow(int index, int position, bool timing) {
    const uint8_t code = timing ? static_cast<uint8_t>(position % 21) : 0;
    Bytes cells = VM::Cat(
        {VM::IntegerCell(position), VM::StringCell(std::to_string(index % 999)),
         VM::StringCell("Driver " + std::to_string(index)), VM::IntegerCell(40 - position / 200),
         VM::StringCell("1:02:" + std::to_string(10 + position % 50) + ".123", code),
         VM::StringCell("+" + std::to_string(position) + ".456")});
    if (timing) {
        cells = VM::Cat({cells, VM::DWordCell(static_cast<uint32_t>(1 + position % 12)),
                         VM::StringCell("Class " + std::to_string(index % kClasses)),
                         VM::DWordCell(static_cast<uint32_t>(index % 15)),
                         VM::StringCell(index % 10 == 0 ? "" : "R" + std::to_string(index))});
    }
    return VM::Row(1000 + index, 0, cells);
}

// Another observer of a view: follows it and draws nothing.
class BareObserver : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t, CVxView*) override {}
};

class Feed;

// A list that counts the cells it is asked for, opened on the feed's view.
class CountingList : public CRMListCtrl {
public:
    static constexpr bool kTiming = false;
    bool FillItem(ZListItem& item) const override {
        ++cellsAsked;
        return CRMListCtrl::FillItem(item);
    }
    void Open(Feed& feed);
    mutable long cellsAsked = 0;
};

// The timing window's result list, counting the same, opened by class on the run.
class CountingTimingList : public CTimingResultListCtrl {
public:
    static constexpr bool kTiming = true;
    bool FillItem(ZListItem& item) const override {
        ++cellsAsked;
        return CTimingResultListCtrl::FillItem(item);
    }
    void Open(Feed& feed);
    mutable long cellsAsked = 0;
};

// The result manager's side: the view's columns and rows, then the updates in a cycle.
class Feed {
public:
    // Moves anywhere in the view, or only among the rows in view; the timing list's rows.
    explicit Feed(bool inView = false, bool timing = false) : m_timing(timing) {
        m_server.Load();
        std::mt19937 random(2026);
        const int span = inView ? kInView - 5 : kRows;
        for (int s = 0; s < kSwaps; ++s) {
            const int a = static_cast<int>(random() % span);
            // Overtakes: a row and one a few places ahead of it.
            const int b = (a + 1 + static_cast<int>(random() % 5)) % kRows;
            m_swaps.emplace_back(a, b);
        }
    }

    CRMComm& Comm() { return m_server.Comm(); }

    void Fill(CVxView* view) {
        std::vector<VM::Column> columns;
        for (const char* key : kKeys) {
            const bool text =
                std::string(key) != "lgHeader_Pos" && std::string(key) != "lgHeader_Laps";
            columns.push_back({static_cast<uint8_t>(text ? 3 : 1), key, std::string(key).substr(9),
                               255, 80, 1, 1});
        }
        if (m_timing) {
            for (const char* key : kTimingKeys) {
                const bool text = std::string(key) == "lgHeader_Class" ||
                                  std::string(key) == "lgHeader_Car_RegNumber";
                columns.push_back({static_cast<uint8_t>(text ? 3 : 0), key,
                                   std::string(key).substr(9), 255, 80, 1, 1});
            }
        }
        m_viewId = view->GetId();
        Deliver(*Message(RM_ViewSubscribe, VM::ColumnBlock({}, columns)));
        std::vector<Bytes> rows;
        std::vector<int> positionOf(kRows);
        for (int i = 0; i < kRows; ++i) {
            positionOf[i] = i + 1;
            rows.push_back(MakeRow(i, i + 1, m_timing));
        }
        Deliver(*Message(RM_ViewAllRows, VM::Update({}, rows)));
        m_updates.clear();
        for (int s = 0; s < 2 * kSwaps; ++s) {
            const auto [a, b] = s < kSwaps ? m_swaps[s] : m_swaps[2 * kSwaps - 1 - s];
            std::swap(positionOf[a], positionOf[b]);
            m_updates.push_back(Message(RM_ViewRowsModified,
                                        VM::Update({}, {MakeRow(a, positionOf[a], m_timing),
                                                        MakeRow(b, positionOf[b], m_timing)})));
        }
    }

    // The run's competitors as the data manager sends them when the run is opened: one per
    // row, of the row's class, one in seven with a lap correction.
    void LoadCompetitors(uint32_t runId) {
        m_server.Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutUInt32(runId).PutInt32(kRows);
            for (int i = 0; i < kRows; ++i) {
                CBaseCompetitor record;
                record.SetId(static_cast<uint32_t>(1000 + i));
                record.SetNumber(std::to_string(i % 999));
                record.SetRegistration("R" + std::to_string(i));
                record.SetClass("Class " + std::to_string(i % kClasses));
                record.SetCorrectionLaps(static_cast<int16_t>(i % 7 == 0 ? 1 : 0));
                record.Serialize(b, false);
            }
            b.PutInt32(0);  // no announcements
        });
    }

    void Next() {
        CMessage& message = *m_updates[m_next];
        message.Rewind();
        message.ClearError();
        m_server.Comm().HandleMessage(message);
        m_next = (m_next + 1) % m_updates.size();
    }

private:
    std::unique_ptr<CMessage> Message(uint16_t id, const Bytes& payload) {
        return m_server.FromServer(id, [&](CVxBuffer& b) {
            b.PutInt32(m_viewId);
            b.PutRawVector(payload);
        });
    }
    void Deliver(CMessage& message) { m_server.Comm().HandleMessage(message); }

    RMCommFixture m_server;
    bool m_timing;
    int32_t m_viewId = 0;
    std::vector<std::pair<int, int>> m_swaps;
    std::vector<std::unique_ptr<CMessage>> m_updates;
    size_t m_next = 0;
};

void CountingList::Open(Feed& feed) {
    SetDataSource(nullptr, &feed.Comm());
    OpenView("lgView_Results", false, CParameters(), 0);
    feed.Fill(GetView());
    for (const char* key : kKeys) {
        ShowColumn(key);
    }
}

void CountingTimingList::Open(Feed& feed) {
    static CZelStyleTable styles;
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    Init(nullptr, &feed.Comm(), nullptr);
    CRun* run = feed.Comm().FindRun(RMCommFixture::kRun);
    OpenRun(run, Shape::kByClass);
    feed.LoadCompetitors(RMCommFixture::kRun);
    feed.Fill(GetView());
    for (const char* key : kKeys) {
        ShowColumn(std::string(key));
    }
    for (const char* key : kTimingKeys) {
        ShowColumn(std::string(key));
    }
}

// The list as an operator sees it: 40 rows in view, sorted by position, 50 records selected.
template <typename List>
struct ListOnView {
    explicit ListOnView(bool movesInView = false) : feed(movesInView, List::kTiming) {
        list.Open(feed);
        list.SetSortColumn("lgHeader_Pos", true);
        list.resize(900, list.horizontalHeader()->sizeHint().height() +
                             kInView * list.verticalHeader()->defaultSectionSize() +
                             2 * list.frameWidth());
        list.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < kSelected; ++i) {
            list.SetRowSelected(i * (kRows / kSelected) + 3, true);
        }
        QObject::connect(list.selectionModel(), &QItemSelectionModel::selectionChanged,
                         [this] { ++selectionChanges; });
        QCoreApplication::processEvents();
    }

    Feed feed;
    List list;
    long selectionChanges = 0;
};

void BM_UpdateViewAlone(benchmark::State& state) {
    Feed feed;
    BareObserver observer;
    CVxView* view = feed.Comm().GetView("lgView_Results", false, CParameters(), 0);
    observer.AttachView(view);
    feed.Fill(view);
    view->SetSortColumn("lgHeader_Pos", true);
    for (auto _ : state) {
        feed.Next();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(view->GetVisibleRowCount());
}
BENCHMARK(BM_UpdateViewAlone)->Unit(benchmark::kMicrosecond);

template <typename List>
void BM_UpdateWithList(benchmark::State& state) {
    ListOnView<List> shown(state.range(0) != 0);
    shown.list.cellsAsked = 0;
    shown.selectionChanges = 0;
    for (auto _ : state) {
        shown.feed.Next();
        QCoreApplication::processEvents();
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["rows_in_view"] = shown.list.GetCountPerPage();
    state.counters["selected"] = static_cast<double>(shown.list.GetSelectedRows().size());
    state.counters["selection_changes_per_update"] = shown.selectionChanges / updates;
    state.counters["cells_asked_per_update"] = shown.list.cellsAsked / updates;
}
// 0: rows move anywhere in the view; 1: every update moves rows in view.
BENCHMARK(BM_UpdateWithList<CountingList>)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateWithList<CountingTimingList>)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

template <typename List>
void BM_Redraw500ms(benchmark::State& state) {
    ListOnView<List> shown;
    shown.list.cellsAsked = 0;
    for (auto _ : state) {
        shown.list.RedrawVisibleRows();
        QCoreApplication::processEvents();
    }
    state.counters["cells_asked_per_redraw"] =
        shown.list.cellsAsked / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Redraw500ms<CountingList>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redraw500ms<CountingTimingList>)->Unit(benchmark::kMicrosecond);

}  // namespace
