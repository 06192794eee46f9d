// The result manager's lap-view messages as a client reads them (rows, added, changed and
// recalculated rows, timeline passings, section results), in any order and any damage, and the
// lap-view payloads the result manager reads from its clients. Nothing reads outside the
// message; every sorted row is a held row with a passing time, listed once, in sort order; what
// a payload reader accepts, written and read again, writes the same bytes.
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Drives a CRMLapView through a series of messages and checks it after each one. The first input
// byte sets the sort column and direction; then come records of a choice, a 16-bit length and a
// payload. Choices below kClientPayloads become messages for the one view, whose state carries
// over from record to record while the observer reads the rows it is told of. Higher choices leave
// the view alone and go through a read and write round trip. The run and the seed payloads share
// kRun, so the seeds speak of the run the view was made for.
constexpr uint32_t kRun = 0x40000001;

// Indexed by a record's choice. The seeds use bare positions, 2 being RM_LapRowsChanged, so moving
// an entry would send their payloads under the wrong id.
const uint16_t kIds[] = {RM_LapRows,        RM_LapRowAdded,     RM_LapRowsChanged,
                         RM_LapRowsUpdate,  RM_TimelinePassing, RM_SectionResultAdded,
                         RM_SectionResults, RM_LapRowsPiece};
constexpr uint8_t kClientPayloads = 8;  // choices past the ids: payloads read by the server
// Choices 8 to 11 become cases 0 to 3 of CheckServerPayload; another payload needs a higher count
// here and a case there.
constexpr uint8_t kChoices = kClientPayloads + 4;
// Keeps every choice below kClientPayloads a valid index into kIds.
static_assert(sizeof kIds / sizeof kIds[0] == kClientPayloads);

// Reads every row it is told of, as a timing window paints it.
class PaintingObserver : public CRMLapViewObserver {
public:
    void OnRowsAdded(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override { Paint(rows); }
    void OnRowsChanged(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Paint(rows);
    }
    // Removed rows are read too, so they must still be alive while this callback runs.
    void OnRowsRemoved(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Paint(rows);
    }
    // No rows are passed here, so the view's own list must already be usable when the call comes.
    void OnRowsRefreshed(CRMLapView* view) override { Paint(view->GetSortedRows()); }

private:
    // The rows an observer is told of, or the view's sorted rows.
    template <typename Rows>
    void Paint(const Rows& rows) {
        // Follows each pointer to both strings and the time, so that under a memory checker a row
        // freed too early shows up during the callback.
        for (const CRMLapViewRow* row : rows) {
            m_sum += row->GetName().size() + row->GetCompetitorNumber().size() +
                     static_cast<uint64_t>(row->GetPassingTime());
        }
    }
    // Unsigned, so that adding very large passing times wraps instead of overflowing.
    uint64_t m_sum = 0;
};

void CheckView(const CRMLapView& view) {
    std::set<const CRMLapViewRow*> seen;
    const CRMLapView::SortedRows& sorted = view.GetSortedRows();
    for (size_t i = 0; i < sorted.size(); ++i) {
        const CRMLapViewRow* row = sorted[i];
        // Found by id but compared as a pointer: a stale row, or a second object with the same id,
        // fails even if its contents are equal.
        FUZZ_CHECK(view.FindRow(row->GetId()) == row);
        FUZZ_CHECK(row->HasPassingTime());
        // insert reports false for a row already seen, which catches one listed twice.
        FUZZ_CHECK(seen.insert(row).second);
        // Order is checked just for the passing time column with a nonzero direction, and equal
        // times may stand side by side. For other settings the three checks above still hold.
        if (i > 0 && view.GetSortColumn() == CRMLapView::kSortPassingTime &&
            view.GetSortDirection() != 0) {
            FUZZ_CHECK(sorted[i - 1]->GetPassingTime() <= row->GetPassingTime());
        }
    }
}

// Expects a choice of at least kClientPayloads; the caller's branch sees to that.
void CheckServerPayload(uint8_t choice, const std::string& bytes) {
    switch (choice - kClientPayloads) {
        case 0:
            // Reader and writer must be given the same LapRowForm, or the bytes would not be
            // comparable.
            CheckRoundTrip<RMLapRowList>(
                bytes, [] { return RMLapRowList(); },
                [](RMLapRowList& v, CVxBuffer& b) { return v.ReadFrom(b, LapRowForm::kToServer); },
                [](RMLapRowList& v, CVxBuffer& b) { v.WriteTo(b, LapRowForm::kToServer); });
            break;
        case 1:
            CheckRoundTrip<RMLapRowAdding>(
                bytes, [] { return RMLapRowAdding(); },
                [](RMLapRowAdding& v, CVxBuffer& b) {
                    return v.ReadFrom(b, LapRowForm::kToServer);
                },
                [](RMLapRowAdding& v, CVxBuffer& b) { v.WriteTo(b, LapRowForm::kToServer); });
            break;
        case 2:
            CheckRoundTrip<RMLapViewClosing>(
                bytes, [] { return RMLapViewClosing(); },
                [](RMLapViewClosing& v, CVxBuffer& b) { return v.ReadFrom(b); },
                [](RMLapViewClosing& v, CVxBuffer& b) { v.WriteTo(b); });
            break;
        // Reached by choice 11 alone, since the caller's modulo keeps choices below kChoices.
        default:
            CheckRoundTrip<RMSectionResultGroups>(
                bytes, [] { return RMSectionResultGroups(); },
                [](RMSectionResultGroups& v, CVxBuffer& b) { return v.ReadFrom(b); },
                [](RMSectionResultGroups& v, CVxBuffer& b) { v.WriteTo(b); });
            break;
    }
}

// Writes the choice, the payload size with its low byte first, then the payload: 300 bytes give
// 0x2C, 0x01. Just 16 bits of the size are kept, so a payload must stay below 65536 bytes.
std::string Record(uint8_t choice, const CVxBuffer& payload) {
    const std::string bytes = BufferBytes(payload);
    std::string out(1, static_cast<char>(choice));
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>((bytes.size() >> 8) & 0xFF);
    return out + bytes;
}

// The kind sits above the two lowest flag bits, so kind 3 gives flags 12. The transponder follows
// from the id, 1002 for row 2.
RMLapRow Row(uint32_t id, int64_t time, uint32_t kind) {
    RMLapRow row;
    row.rowId = id;
    row.passingTime = time;
    row.flags = kind << 2;
    row.transponder = 1000 + id;
    return row;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CVxBuffer rows(64);
    RMLapRowList{kRun, {Row(1, 10, 0), Row(2, 30, 1), Row(3, 0x7FFFFFFFFFFFFFFF, 4)}}.WriteTo(
        rows, LapRowForm::kToClient);
    CVxBuffer added(64);
    RMLapRowAdding{kRun, Row(4, 20, 3)}.WriteTo(added, LapRowForm::kToClient);
    // Row 2 again, already sent with time 30 and now with 5, which is earlier than row 1's 10. It
    // exercises an added row whose id is already known.
    CVxBuffer again(64);
    RMLapRowAdding{kRun, Row(2, 5, 1)}.WriteTo(again, LapRowForm::kToClient);
    // Mixes a known row, now with the largest 64-bit time, with row 9, which no earlier message
    // has mentioned.
    CVxBuffer changed(64);
    RMLapRowList{kRun, {Row(2, 0x7FFFFFFFFFFFFFFF, 1), Row(9, 1, 0)}}.WriteTo(
        changed, LapRowForm::kToClient);
    CVxBuffer update(64);
    RMLapRowList{kRun, {Row(1, 10, 0), Row(5, 50, 6)}}.WriteTo(update, LapRowForm::kToClient);
    CVxBuffer passing(64);
    RMTimelinePassingReport report;
    report.runId = kRun;
    report.WriteTo(passing);
    CVxBuffer section(64);
    RMSectionResultReport result;
    result.runId = kRun;
    result.WriteTo(section);
    CVxBuffer sections(64);
    // One group with two results and one empty group. The same bytes serve as a message to the
    // view and as a server payload.
    RMSectionResultGroups groups{kRun, {{CRMSectionResult(), CRMSectionResult()}, {}}};
    groups.WriteTo(sections);
    CVxBuffer toServer(64);
    RMLapRowList{kRun, {Row(7, 70, 3)}}.WriteTo(toServer, LapRowForm::kToServer);
    CVxBuffer addToServer(64);
    RMLapRowAdding{kRun, Row(8, 80, 4)}.WriteTo(addToServer, LapRowForm::kToServer);
    CVxBuffer closing(64);
    RMLapViewClosing{{}, kRun, 1}.WriteTo(closing);
    // 0x0A has bit 0 clear and 5 in the next three bits, so the target computes kSortPassingTime +
    // 5 - 5 and passes true as the direction.
    const std::string sortByTime(1, '\x0A');
    // 0x01 gives column kSortPassingTime - 5 and passes false as the direction.
    const std::string sortByLapDescending(1, '\x01');
    return {
        sortByTime + Record(0, rows) + Record(1, added) + Record(1, again) + Record(2, changed) +
            Record(3, update) + Record(4, passing) + Record(5, section) + Record(6, sections),
        sortByLapDescending + Record(0, rows) + Record(1, added) + Record(3, update),
        sortByTime + Record(kClientPayloads, toServer) + Record(kClientPayloads + 1, addToServer) +
            Record(kClientPayloads + 2, closing) + Record(kClientPayloads + 3, sections)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    FakeModule module;
    FakeDataStore store;
    // Run, view and observer are declared in order of dependence; destruction runs backwards, so
    // the observer goes before the view and the view before the run.
    CRun run(&module, &store);
    run.SetId(kRun);
    CRMLapView view(&run, 1, nullptr);
    // Three bits choose a column from kSortPassingTime - 5 to kSortPassingTime + 2. Sorting is set
    // before the first message, so rows arrive in a view that already has its order.
    view.SortRows(CRMLapView::kSortPassingTime + ((flags >> 1) & 7) - 5, (flags & 1) == 0);
    PaintingObserver observer;
    observer.AttachLapView(&view);
    while (!input.Empty()) {
        const uint8_t choice = input.Byte() % kChoices;
        const size_t length = input.Byte() | (static_cast<size_t>(input.Byte()) << 8);
        const std::string payload = input.Bytes(length);
        if (choice >= kClientPayloads) {
            CheckServerPayload(choice, payload);
            continue;
        }
        CMessage message(kIds[choice], FakeModule::kModuleId, 0, 0);
        FillBuffer(message, payload);
        view.HandleMessage(message);
        // Checked after every message, so a failure points at the message that caused it and not
        // at a later one.
        CheckView(view);
    }
    return 0;
}
