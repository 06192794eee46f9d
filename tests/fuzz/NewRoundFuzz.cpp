// What the new round dialog reads and what the operator types into the championship dialogs: a
// points document from an export or a file made anywhere (any bytes), a count and a points text.
// A document adds a round only when it holds competitors, and then the class counts add up to
// them and keeping some classes keeps exactly their competitors, and the round goes into the
// championship only when the dialog ends; a refused document says so and adds nothing. A count a
// limited method takes is a whole number from 1 to 999. Points typed for a competitor are a finite
// number once stored, and a result is made only for a value typed.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipDetailsForm.h"
#include "console/championship/CompetitorPointsEditor.h"
#include "console/championship/NewRoundModel.h"
#include "console/championship/Round.h"
#include "core/foundation/XmlDocument.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Championship;

std::string Line(FuzzInput& input) {
    std::string line;
    while (!input.Empty()) {
        const char c = static_cast<char>(input.Byte());
        if (c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

void CheckCount(const std::string& text) {
    int32_t count = -1;
    if (ChampionshipDetailsForm::ParseLimitedCount(text, count)) {
        FUZZ_CHECK(count >= 1 && count <= ChampionshipDetailsForm::kMaxValidCount);
    } else {
        FUZZ_CHECK(count == -1);
    }
    FUZZ_CHECK(ChampionshipDetailsForm::ParseLeadingCount(text) >= 0);
}

void CheckPoints(CRound& round, const std::string& points) {
    CRoundCompetitor* competitor = round.GetFirstCompetitor();
    if (competitor == nullptr || round.GetResults().IsEmpty()) {
        return;
    }
    const int32_t id = round.GetResult(0)->GetId();
    const bool had = competitor->FindResult(id) != nullptr;
    CompetitorPointsEditor editor(round, competitor);
    editor.Edits().points[0] = points;
    editor.Edits().positions[0] = "?";
    editor.Accept();
    const CCompetitorResult* result = competitor->FindResult(id);
    FUZZ_CHECK((result != nullptr) == (had || !points.empty()));
    if (result != nullptr) {
        FUZZ_CHECK(std::isfinite(result->GetPoints()));
    }
}

void ReadDocument(const std::string& document, uint8_t keep, const std::string& points) {
    CChampionship championship(1, -1);
    NewRoundModel model(championship, [&document](uint32_t) { return document; });
    FUZZ_CHECK(model.Next().step == NewRoundModel::Step::kShowPage);
    model.SetSelectedResult(1);
    const NewRoundModel::Outcome outcome = model.Next();
    if (outcome.step == NewRoundModel::Step::kStay) {
        FUZZ_CHECK(!outcome.message.empty());
        FUZZ_CHECK(championship.GetRoundCount() == 0);
        FUZZ_CHECK(model.GetRound() == nullptr);
        return;
    }
    // Held by the model until the dialog ends: gone once it is added.
    const CRound& round = *model.GetRound();
    const size_t competitors = round.GetCompetitors().GetCount();
    FUZZ_CHECK(competitors > 0);
    const std::vector<NewRoundModel::ClassCount> counts = model.GetClassCounts();
    size_t total = 0;
    for (const NewRoundModel::ClassCount& count : counts) {
        total += count.count;
    }
    FUZZ_CHECK(total == competitors);
    if (outcome.step == NewRoundModel::Step::kShowPage) {
        FUZZ_CHECK(counts.size() > 1);
        FUZZ_CHECK(championship.GetRoundCount() == 0);
        std::vector<std::string> kept;
        size_t expected = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            if (((keep >> (i % 8)) & 1) != 0) {
                kept.push_back(counts[i].className);
                expected += counts[i].count;
            }
        }
        if (kept.empty()) {
            // No class checked: Next does nothing.
            model.SetCheckedClasses(kept);
            FUZZ_CHECK(model.Next().step == NewRoundModel::Step::kStay);
            FUZZ_CHECK(round.GetCompetitors().GetCount() == competitors);
            kept.push_back(counts.front().className);
            expected = counts.front().count;
        }
        model.SetCheckedClasses(kept);
        FUZZ_CHECK(model.Next().step == NewRoundModel::Step::kFinish);
        FUZZ_CHECK(model.GetRound()->GetCompetitors().GetCount() == expected);
    } else {
        FUZZ_CHECK(counts.size() <= 1);
    }
    FUZZ_CHECK(championship.GetRoundCount() == 1);
    FUZZ_CHECK(championship.GetRound(0) == model.GetRound());
    CheckPoints(*model.GetRound(), points);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CChampionship championship(1, -1);
    CRound& round = *championship.AddRound();
    round.SetName("Spring <Sprint> & \"Final\"");
    CRoundResult& result = *round.AddResult();
    result.SetId(4);
    result.SetName("Final");
    const char* classes[] = {"Senior", "Junior", "Senior", ""};
    for (int c = 0; c < 4; ++c) {
        CRoundCompetitor& competitor = *round.AddCompetitor();
        competitor.SetNumber(std::to_string(c + 7));
        competitor.SetClass(classes[c]);
        competitor.SetPosition(std::to_string(c + 1));
        CCompetitorResult& row = *competitor.AddResult();
        row.SetId(4);
        row.SetPoints(25.0 / (c + 1));
        row.SetPosition(std::to_string(c + 1));
    }
    CXmlDocument lone;
    lone.AddElementUtf8("round", std::string());
    round.WriteXml(lone);
    const std::string document = lone.GetDocumentUtf8();
    return {
        std::string(1, '\x05') + "3\n12.5\n" + document,
        std::string(1, '\x00') + "0\n\n" + "\xEF\xBB\xBF" + document,
        std::string(1, '\x02') + "1000\nnan\n<round name=\"Empty\"><result id=\"1\"/></round>",
        std::string(1, '\x01') + "12abc\n-inf\n<championship><round/></championship>",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t keep = input.Byte();
    const std::string count = Line(input);
    const std::string points = Line(input);
    CheckCount(count);
    ReadDocument(input.Rest(), keep, points);
    return 0;
}
