// A championship document as a championship record holds it: any text. A document the
// championship accepts writes out as a document it accepts again, and that writes the same
// text; its standings are numbered 1, 2, 3 ... with their valid totals in order, and moving a
// place up and calculating again keeps them so. A refused document leaves no rounds and is
// never stored. The same text read as a lone round (a points export) reads and writes back
// with the same results and competitors. The standings page and the standings document of an
// accepted championship keep their element structure whatever its texts hold: "html" with its
// "head" and "body", and the three top-level elements of the document.
#include "console/championship/Championship.h"
#include "console/championship/StandingOrder.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BaseChampionship.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Championship;

// Swallows the log lines that reading a document may write; the target judges a document by the
// result of ReadRecord alone.
class QuietLog : public CVxLogWriter {
public:
    void WriteLog(const std::string&, const std::string&, uint8_t, uint32_t) override {}
};

// Ends the run if the record cannot be written, so it may be called only on a championship whose
// document was accepted.
std::string Written(const CChampionship& championship) {
    CBaseChampionship record;
    FUZZ_CHECK(championship.WriteRecord(record));
    return record.GetDefinition();
}

void CheckStandings(CChampionship& championship) {
    size_t competitors = 0;
    for (const auto& round : championship.GetRounds().Items()) {
        competitors += round->GetCompetitors().GetCount();
    }
    const auto& standings = championship.GetStandings().Items();
    // Competitors of several rounds may share a standing but none may appear from nowhere: two
    // rounds of three competitors give at most six standings.
    FUZZ_CHECK(standings.size() <= competitors);
    const bool mostPoints = championship.GetSort() != kSortLessPoints;
    for (size_t i = 0; i < standings.size(); ++i) {
        FUZZ_CHECK(standings[i]->GetPosition() == static_cast<int32_t>(i + 1));
        FUZZ_CHECK(standings[i]->GetResolved() <= standings[i]->GetTied());
        if (i > 0) {
            // Neighbours may compare equal, since tied totals are allowed, but a better total must
            // never stand below a worse one. Which total is better depends on the sort, hence
            // mostPoints.
            FUZZ_CHECK(CStandingOrder::ComparePoints(standings[i - 1]->GetTotal(true),
                                                     standings[i]->GetTotal(true),
                                                     mostPoints) <= 0);
        }
    }
}

void CheckPages(const CChampionship& championship) {
    CXmlDocument page;
    page.SetDocumentUtf8(championship.GetStandingsHtml(true, true));
    FUZZ_CHECK(page.FindElement(u"html"));
    // A search goes on from the element found last, so this failure proves that there is a single
    // top-level html element.
    FUZZ_CHECK(!page.FindElement(u"html"));
    FUZZ_CHECK(page.EnterElement());
    FUZZ_CHECK(page.FindElement(u"head"));
    FUZZ_CHECK(page.FindElement(u"body"));
    CXmlDocument standings;
    standings.SetDocumentUtf8(championship.GetStandingsXml());
    FUZZ_CHECK(standings.FindElement(u"championship"));
    FUZZ_CHECK(standings.FindElement(u"events"));
    FUZZ_CHECK(standings.FindElement(u"competitors"));
    // Enters the element found last, which is competitors. The three searches above must therefore
    // keep that one at the end, or the count below would be taken inside another element.
    FUZZ_CHECK(standings.EnterElement());
    size_t competitors = 0;
    while (standings.FindElement(u"competitor")) {
        ++competitors;
    }
    FUZZ_CHECK(competitors == championship.GetStandings().GetCount());
}

void ReadChampionship(const std::string& text, uint8_t moved) {
    QuietLog log;
    CBaseChampionship record;
    record.SetDefinition(text);
    CChampionship championship(1, -1);
    if (!championship.ReadRecord(record, log)) {
        FUZZ_CHECK(championship.GetRoundCount() == 0);
        // The record still holds the refused text, and the failed write must not replace it; the
        // next check compares it with the input.
        FUZZ_CHECK(!championship.WriteRecord(record));
        FUZZ_CHECK(record.GetDefinition() == text);
        return;
    }
    // The input itself may be laid out differently from what is written, so the first written
    // text, not the input, is what the second must equal. It is taken before Calculate and the
    // move, so neither can influence the comparison.
    const std::string first = Written(championship);
    CBaseChampionship again;
    again.SetDefinition(first);
    CChampionship copy(2, -1);
    FUZZ_CHECK(copy.ReadRecord(again, log));
    FUZZ_CHECK(Written(copy) == first);

    championship.Calculate();
    CheckStandings(championship);
    CheckPages(championship);
    // The value is 0 to 7 and is not compared with the number of standings, so places beyond the
    // end of the list are tried as well.
    championship.MoveStandingUp(moved);
    championship.Calculate();
    CheckStandings(championship);
}

void ReadLoneRound(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (!document.FindElement(u"round")) {
        return;
    }
    CRound round;
    round.ReadXml(document);
    CXmlDocument written;
    // WriteXml fills a round element that is already there, so the element is added first, as for
    // the lone seed in MakeFuzzSeeds.
    written.AddElementUtf8("round", std::string());
    round.WriteXml(written);
    CXmlDocument reread;
    reread.SetDocumentUtf8(written.GetDocumentUtf8());
    FUZZ_CHECK(reread.FindElement(u"round"));
    CRound copy;
    copy.ReadXml(reread);
    // Only the numbers of results and competitors are compared, not their contents.
    FUZZ_CHECK(copy.GetResults().GetCount() == round.GetResults().GetCount());
    FUZZ_CHECK(copy.GetCompetitors().GetCount() == round.GetCompetitors().GetCount());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CChampionship championship(1, -1);
    championship.SetName("Cup");
    championship.SetValidMethod(kValidRuns);
    championship.SetValidCount(2);
    championship.SetTie(kTieLastRound);
    championship.SetFooter2("Organised by the club");
    for (int32_t r = 0; r < 2; ++r) {
        CRound& round = *championship.AddRound();
        round.SetName("Round");
        for (int32_t id = 1; id <= 2; ++id) {
            CRoundResult& result = *round.AddResult();
            result.SetId(id);
            result.SetName("Heat " + std::to_string(id));
        }
        for (int32_t c = 0; c < 3; ++c) {
            CRoundCompetitor& competitor = *round.AddCompetitor();
            // Round 0 has numbers 0, 1, 2 and round 1 has 1, 2, 3, so two competitors appear in
            // both rounds and two in one only.
            competitor.SetNumber(std::to_string(c + r));
            competitor.SetPosition(c == 2 ? "DNF" : std::to_string(c + 1));
            competitor.SetTieSolver(c == 1 ? 2 : 0);
            for (int32_t id = 1; id <= 2; ++id) {
                CCompetitorResult& row = *competitor.AddResult();
                row.SetId(id);
                // Gives 12.345678, 6.172839 and 4.115226, so the seed carries points with long
                // fractions.
                row.SetPoints(12.345678 / (c + 1));
                row.SetPosition(std::to_string(c + 1));
                row.SetQualified(c == 0 ? 0 : 1);
            }
        }
    }
    CXmlDocument document;
    championship.WriteXml(document);
    CXmlDocument lone;
    lone.AddElementUtf8("round", std::string());
    championship.GetRound(0)->WriteXml(lone);
    // The handwritten last seed puts a competitor before the result, repeats a row id and holds
    // points of nan and 1e400, the latter beyond the range of a double.
    return {
        document.GetDocumentUtf8(),
        lone.GetDocumentUtf8(),
        std::string(),
        "<championship/>",
        R"(<championship sort="lesspoints" tie="pointsallrounds" duplicate="name"><round><competitor firstname="A"/><result id="1" name="x"/><competitor lastname="B"><resultrow id="1" points="nan"/><resultrow id="1" points="1e400" qualified=""/></competitor></round></championship>)",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte is also part of the text, so a document starting with "<" (60) always moves
    // place 4.
    ReadChampionship(text, size > 0 ? data[0] % 8 : 0);
    ReadLoneRound(text);
    return 0;
}
