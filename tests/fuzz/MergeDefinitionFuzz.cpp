// A merge definition as an operator's console stores it: any text. The definition is walked as
// the merge table walks it (sources, their filters, the collector and its filters) over a fixed
// set of rows, with every merge type: nothing crashes, filters never add rows, and ranked rows
// are numbered 1, 2, 3 ... in order. The console's reader takes it or refuses it whole; what it
// takes it writes as a document it reads back to the same document, of 51 sources at most, and
// the merge table walks that too.
#include "console/championship/MergeDefinition.h"
#include "core/foundation/XmlDocument.h"
#include "server/results/MergeCellFields.h"
#include "server/results/MergeDefinition.h"
#include "server/results/MergeFilter.h"
#include "server/results/MergeTable.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The times below are multiples of this, so the best laps of the rows run from 60 to 65 seconds.
constexpr int64_t kSecond = 1'000'000;

// Every source gets the same six rows but for its id, so two sources collide on each registration.
// Rows also collide inside one source: i % 4 gives R0, R1, R2, R3, R0, R1, and the classes
// alternate between A and B.
MergeRowList SourceRows(uint32_t source) {
    using namespace MergeCellFields;
    MergeRowList rows;
    for (uint32_t i = 0; i < 6; ++i) {
        auto row = std::make_unique<CModifyMergeRow>();
        row->SetId(i + 1);
        row->SetRegistration("R" + std::to_string(i % 4));
        row->SetClass(i % 2 == 0 ? "A" : "B");
        // The statuses come out as 0, 1, 2, 0, 1, 6: the last row would have 2 by the remainder
        // and gets 6 instead.
        row->SetStatus(static_cast<uint8_t>(i == 5 ? 6 : i % 3));
        CBaseMergeCell& cell = *row->AddCell();
        SetSourceId(cell, source);
        SetCompetitorId(cell, i + 1);
        SetPosition(cell, static_cast<uint16_t>(i + 1));
        // The fourth row has no best lap and the fifth no elapsed time, so filters, sorting and
        // gaps also meet rows that lack the value they work on.
        SetBestLap(cell, i == 3 ? MergeCellFields::kNoTime : (60 + i) * kSecond);
        SetLaps(cell, static_cast<uint16_t>(10 - i));
        SetElapsedTime(cell, i == 4 ? MergeCellFields::kNoTime : (600 + i) * kSecond);
        SetPoints(cell, 25.0 - 3.0 * i);
        // The main cell is a copy, so this has to come after the setters: a value set on the
        // source cell later would be missing in it.
        row->GetMainCell() = cell;
        SetRowPosition(*row, static_cast<uint16_t>(i + 1));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Applies the filters below the element the document stands on, in document order. Entering and
// leaving are paired, so the caller's search goes on from the same element; when it can't be
// entered there is nothing to leave.
void ApplyFilters(CXmlDocument& document, MergeRowList& rows) {
    if (!document.EnterElement()) {
        return;
    }
    while (document.FindElement(u"FILTER")) {
        // Taken anew for each filter, so one that adds rows is caught even if a later one removes
        // as many.
        const size_t before = rows.size();
        CMergeFilter filter(document, nullptr);
        filter.Apply(rows);
        FUZZ_CHECK(rows.size() <= before);
    }
    document.LeaveElement();
}

void Walk(const std::string& text, uint8_t type) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (!document.IsDocumentWellFormed() || !document.FindElement(u"MERGE") ||
        !document.EnterElement()) {
        return;
    }
    MergeRowList rows;
    std::vector<uint32_t> sources;
    int walked = 0;
    // The cap bounds the work: 64 sources of 6 rows make at most 384 rows, which also fit the
    // 16-bit row positions.
    while (document.FindElement(u"RESULTS") && walked++ < 64) {
        const uint32_t id = CMergeDefinition::ReadSourceId(document.GetAttributeUtf8("id"));
        // Ids are kept in document order, repeats included, and handed to the sort together with
        // the tie solver.
        sources.push_back(id);
        MergeRowList source = SourceRows(id);
        ApplyFilters(document, source);
        for (auto& row : source) {
            rows.push_back(std::move(row));
        }
    }
    // The result is not checked, so a definition without a collector is walked to the end as well.
    // The filters applied last are looked for below the element the document stands on from here.
    document.FindElement(u"COLLECTOR");
    const MergeCollector collector = CMergeDefinition::ReadCollector(document);
    const size_t collected = rows.size();
    CMergeTable::MergeDuplicates(collector.duplicate, rows);
    FUZZ_CHECK(rows.size() <= collected);
    CMergeTable::ApplyMethod(type, collector.method, rows, collector.bestX, collector.keepBest,
                             collector.ascending);
    CMergeTable::SortRows(type, collector.ascending, rows, collector.tieSolver, sources);
    // This must come before the collector's filters: they may take rows out, and the numbers left
    // would then have holes.
    for (size_t i = 0; i < rows.size(); ++i) {
        FUZZ_CHECK(MergeCellFields::RowPosition(*rows[i]) == i + 1);
    }
    CMergeTable::ResetOutRows(rows);
    CMergeTable::ComputeGaps(type, rows);
    ApplyFilters(document, rows);
}

}  // namespace

// The seeds name duplicates by registration, by class and not at all, and one puts the collector
// ahead of its source. The last gives a position filter the largest signed 32-bit number as its
// upper end.
std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string(),
        R"(<MERGE><RESULTS id="40000001"/><RESULTS id="40000002"/><COLLECTOR duplicate="registration" method="sum" bestx="1" descending="1"/></MERGE>)",
        R"(<MERGE><RESULTS id="40000001"><FILTER name="qualified" type="bestlaptime_topx" topx="3" percentage="107" keep_not_qualified="1"/></RESULTS><COLLECTOR duplicate="class" method="team"><FILTER name="pos" min="1" max="3"/><FILTER name="field" field="class" value0="A"/></COLLECTOR></MERGE>)",
        R"(<MERGE><COLLECTOR method="avg" dropmax="1" tiesolvertype="2"/><RESULTS id="2000000a"><FILTER name="points" min="5" max="20"/><FILTER name="qualified" type="laps" percentage="75"/></RESULTS></MERGE>)",
        R"(<MERGE><RESULTS id="40000003"><FILTER name="field" field="additional2" value0="Red" value1="&lt;Blue&gt;"/></RESULTS><COLLECTOR duplicate="no" bestx="2"><FILTER name="qualified" type="minlaptime" laptime="0:01:15.500" keep_not_qualified="1"/></COLLECTOR></MERGE>)",
        R"(<MERGE><RESULTS id="40000001"/><COLLECTOR><FILTER name="pos" max="2147483647"/></COLLECTOR></MERGE>)",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The raw text is walked before the console's reader judges it, so the merge table also meets
    // definitions the console refuses.
    for (uint8_t type = 1; type <= 3; ++type) {
        Walk(text, type);
    }
    Championship::CMergeDefinition console;
    if (!console.FromXml(text)) {
        FUZZ_CHECK(console.GetResultCount() == 0);
        return 0;
    }
    FUZZ_CHECK(console.GetResultCount() <= Championship::CMergeDefinition::kMaxResults);
    const std::string written = console.ToXml();
    Championship::CMergeDefinition again;
    FUZZ_CHECK(again.FromXml(written));
    // Compared with the first writing and not with the input, whose spacing or attribute order may
    // differ from what the writer makes.
    FUZZ_CHECK(again.ToXml() == written);
    for (uint8_t type = 1; type <= 3; ++type) {
        Walk(written, type);
    }
    return 0;
}
