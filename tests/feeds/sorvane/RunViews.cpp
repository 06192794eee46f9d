/*
 * Builds view messages by hand: a column block names the fields, and an update carries rows whose
 * cells are told apart by position alone. Tests apply the columns to a view first and the rows
 * after them. Each column function and its Rows overload must therefore keep the same order and
 * matching cell types.
 */
#include "tests/feeds/sorvane/RunViews.h"

#include "tests/core/comm/ViewMessages.h"

namespace RunViews {

namespace vm = ViewMessages;

// The leading number goes with the cell Rows writes in that place: 3 with StringCell, 9 with
// TransponderCell, 1 with IntegerCell.
Bytes ResultsColumns() {
    return vm::ColumnBlock({}, {{3, "lgHeader_Car_RegNumber", ""},
                                {3, "lgHeader_No", ""},
                                {9, "lgHeader_Car_Transponders", ""},
                                {3, "lgHeader_First_Name", ""},
                                {3, "lgHeader_Last_Name", ""},
                                {3, "lgHeader_Name", ""},
                                {3, "lgHeader_CarAdditional0", ""},
                                {3, "lgHeader_CarAdditional1", ""},
                                {3, "lgHeader_Class", ""},
                                {1, "lgHeader_IsHidden", ""}});
}

// Registration comes before number here, although Entry declares them the other way round;
// following the struct would swap the two. An empty list gives an update without rows.
Bytes Rows(const std::vector<Entry>& entries) {
    std::vector<Bytes> rows;
    for (const Entry& e : entries) {
        rows.push_back(vm::Row(
            e.id, 0,
            vm::Cat({vm::StringCell(e.registration), vm::StringCell(e.no),
                     vm::TransponderCell({}, e.transponders), vm::StringCell(e.first),
                     vm::StringCell(e.last), vm::StringCell(e.name), vm::StringCell(e.additional0),
                     vm::StringCell(e.additional1), vm::StringCell(e.className),
                     vm::IntegerCell(e.hidden)})));
    }
    return vm::Update({}, rows);
}

Bytes RunInfoColumns() {
    return vm::ColumnBlock({}, {{3, "lgHeader_Track", ""},
                                {2, "lgHeader_Length", ""},
                                {3, "lgHeader_Run", ""},
                                {1, "lgHeader_LapsToGo", ""},
                                {4, "lgHeader_TimeToGo", ""},
                                {4, "lgHeader_TimeOfDay", ""},
                                {4, "lgHeader_ElapsedTime", ""},
                                {0, "lgHeader_Flag", ""},
                                {0, "lgHeader_FlagSpecial", ""}});
}

// The row id is fixed at 0, so successive updates carry the same row. Times count microseconds:
// the default elapsed is 65,000,000, or 00:01:05.
Bytes Rows(const RunInfo& r) {
    return vm::Update({}, {vm::Row(0, 0,
                                   vm::Cat({vm::StringCell(r.track), vm::DoubleCell(r.length, "x"),
                                            vm::StringCell(r.run), vm::IntegerCell(r.lapsToGo),
                                            vm::TimeCell(r.timeToGo, ""),
                                            vm::TimeCell(r.timeOfDay, ""),
                                            vm::TimeCell(r.elapsed, ""), vm::DWordCell(r.flag),
                                            vm::DWordCell(r.flagKind)}))});
}

// The initializer leaves out hidden, which stays 0.
Entry Anna() {
    return {101,         "7",    "REG-99",    "12345, 67890", "Anna", "Berg",
            "Anna Berg", "Team Blue", "Sponsor", "Pro"};
}

}  // namespace RunViews
