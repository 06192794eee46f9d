/*
 * Narrows a list of merge rows by the one rule that the XML element at the document's cursor
 * describes. The rule's name picks a filter method, which reads its own attributes, works out its
 * limits and hands a test for failing rows to a shared helper that removes or marks them. The
 * cursor must therefore stay on that element while the filter works. The qualification rules
 * measure the rows against the head of the list, so the list's order decides the outcome. The
 * position and qualification rules also return a text for display.
 */
#include "server/results/MergeFilter.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "server/results/MergeCellFields.h"
#include "server/results/MergeDefinition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using namespace MergeCellFields;

namespace {

// A share of laps or times as a whole number, held within the range of 64-bit integers: a
// percentage typed far too large (or no number) must not make the conversion undefined.
int64_t WithinInt64(double value) {
    constexpr double kLimit = 9.0e18;
    // NaN is tested first because std::clamp would pass it through. The limit lies a little below
    // 2^63, about 9.22e18, so the cast stays in range.
    return std::isnan(value) ? 0 : static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

std::string Printf(const char* format, auto... args) {
    // The first call only measures the text; the second writes it. The arguments must match the
    // format, as with printf itself.
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) {
        return {};
    }
    // One extra character holds the terminating zero that snprintf writes; the resize below cuts
    // it off again.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(size));
    return text;
}

// A threshold in the form the qualification descriptions show: minutes, seconds and
// milliseconds.
std::string ThresholdText(int64_t time) {
    std::array<char, 64> buffer{};
    const char* text = FormatTimeSpan(buffer.data(), buffer.size(), time, 1, 3, false);
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

CMergeFilter::CMergeFilter(const CXmlDocument& document, CBaseDataCommInterface* data)
    : m_document(document), m_data(data) {}

CMergeFilter::~CMergeFilter() = default;

std::string CMergeFilter::Attribute(const char* name) const {
    return m_document.GetAttributeUtf8(name);
}

bool CMergeFilter::HasAttribute(const char* name) const {
    const std::string wide(name);
    // Tells a missing attribute from one that reads as 0, which the upper bounds depend on. The
    // name is widened character by character, which suits plain ASCII names only.
    return m_document.FindAttribute(std::u16string(wide.begin(), wide.end()).c_str());
}

std::string CMergeFilter::StoredClassifiedText() const {
    if (m_data == nullptr) {
        return {};
    }
    CBaseRun* defaults = m_data->FindRun(kDefaultRunId);
    return defaults != nullptr ? defaults->GetExtraSettings().GetStringValue("ClassifiedText")
                               : std::string();
}

std::string CMergeFilter::Apply(MergeRowList& rows) {
    const std::string name = Attribute("name");
    // A name that matches no filter leaves the rows as they are and gives an empty description, as
    // the points and field filters do.
    if (name == "pos") {
        return FilterByPosition(rows);
    }
    if (name == "points") {
        FilterByPoints(rows);
    } else if (name == "field") {
        FilterByField(rows);
    } else if (name == "qualified") {
        return FilterQualified(rows);
    }
    return {};
}

void CMergeFilter::Drop(MergeRowList& rows, bool keep,
                        const std::function<bool(CModifyMergeRow&)>& fails) {
    if (keep) {
        // The mark is only ever cleared here, never set, so a row that failed an earlier filter
        // stays not qualified when it passes this one.
        for (auto& row : rows) {
            if (fails(*row)) {
                SetQualified(*row, false);
            }
        }
        return;
    }
    // Erasing destroys the failing rows and keeps the others in order. References into the list
    // taken before this call may be dead after it.
    std::erase_if(rows, [&fails](const std::unique_ptr<CModifyMergeRow>& row) { return fails(*row); });
}

std::string CMergeFilter::FilterByPosition(MergeRowList& rows) {
    uint16_t minimum = static_cast<uint16_t>(CMergeDefinition::ReadInteger(Attribute("min")));
    // A missing or zero minimum becomes 1, so a row with position 0, which has no place, fails as
    // well.
    if (minimum == 0) {
        minimum = 1;
    }
    // Without "max" there is no upper bound: reading it as 0 would remove every row.
    const bool bounded = HasAttribute("max");
    const auto maximum = static_cast<uint16_t>(CMergeDefinition::ReadInteger(Attribute("max")));
    const bool keep = CMergeDefinition::ReadInteger(Attribute("keep_not_qualified")) != 0;
    std::string classified = StoredClassifiedText();
    if (classified.empty()) {
        classified = CLanguages::CurrentText("lgLabel_NotClassified");
    }
    const std::string description = Printf("%s (%s %d)", classified.c_str(),
                                           CLanguages::CurrentText("lgLabel_From_Pos").c_str(),
                                           static_cast<int>(maximum));
    // Both bounds are inclusive: with min 1 and max 10, position 10 stays and 11 fails.
    Drop(rows, keep, [&](CModifyMergeRow& row) {
        const uint16_t position = RowPosition(row);
        return position < minimum || (bounded && position > maximum);
    });
    return description;
}

void CMergeFilter::FilterByPoints(MergeRowList& rows) {
    // A missing minimum reads as 0, so rows with negative points are removed unless the definition
    // gives a lower one. Failing rows are removed here, not marked.
    const double minimum = CMergeDefinition::ReadNumber(Attribute("min"));
    const bool bounded = HasAttribute("max");
    const double maximum = CMergeDefinition::ReadNumber(Attribute("max"));
    Drop(rows, false, [&](CModifyMergeRow& row) {
        const double points = Points(row.GetMainCell());
        return points < minimum || (bounded && points > maximum);
    });
}

void CMergeFilter::FilterByField(MergeRowList& rows) {
    const std::string field = Attribute("field");
    // Another field name turns the filter off instead of removing every row.
    if (field != "class" && field != "firstname" && field != "lastname" &&
        field.find("additional") == std::string::npos) {
        return;
    }
    std::vector<std::string> values;
    // Values are numbered from value0 without gaps: the first empty one ends the list, so value2
    // is not read when value1 is missing.
    for (size_t i = 0; i < kMaxFieldValues; ++i) {
        std::string value = Attribute(Printf("value%zu", i).c_str());
        if (value.empty()) {
            break;
        }
        values.push_back(std::move(value));
    }
    // With nothing to compare against, every row would fail the test below.
    if (values.empty()) {
        return;
    }
    Drop(rows, false, [&](CModifyMergeRow& row) {
        // The comparison is exact, including case and blanks.
        return std::find(values.begin(), values.end(), row.GetText(field)) == values.end();
    });
}

std::string CMergeFilter::FilterQualified(MergeRowList& rows) {
    // The first row is the reference below, and the clamp for the top rows needs a size of at
    // least 1.
    if (rows.empty()) {
        return {};
    }
    const std::string type = Attribute("type");
    const double percentage = CMergeDefinition::ReadNumber(Attribute("percentage"));
    const bool keep = CMergeDefinition::ReadInteger(Attribute("keep_not_qualified")) != 0;
    std::string classified = StoredClassifiedText();
    // The stored text is itself looked up through CurrentText here, while FilterByPosition uses it
    // as it stands.
    classified = CLanguages::CurrentText(classified.empty() ? std::string("lgLabel_NotClassified")
                                                            : classified);
    CBaseMergeCell& reference = rows.front()->GetMainCell();
    const std::string lapsHeader = CLanguages::CurrentText("lgHeader_Laps");

    if (type == "laps" || type == "lapsdown" || type == "minlaps") {
        int64_t threshold = 0;
        std::string description;
        if (type == "minlaps") {
            threshold = CMergeDefinition::ReadInteger(Attribute("minlaps"));
            description = Printf("%s (%d %s)", classified.c_str(), static_cast<int>(threshold),
                                 lapsHeader.c_str());
        } else {
            const double share = static_cast<double>(Laps(reference)) / 100.0 * percentage;
            // With 15 laps for the first row and 75 percent, the share is 11.25: "laps" asks for
            // 12 and "lapsdown" for 11, so a row with 11 laps fails only the first.
            threshold = WithinInt64(type == "laps" ? std::ceil(share) : std::trunc(share));
            description = Printf("%s (%0.0f%% = %d %s)", classified.c_str(), percentage,
                                 static_cast<int>(threshold), lapsHeader.c_str());
        }
        // The threshold is captured by value, so the test does not depend on the reference row. A
        // threshold of 0 fails no row.
        Drop(rows, keep, [threshold](CModifyMergeRow& row) {
            return static_cast<int64_t>(Laps(row.GetMainCell())) < threshold;
        });
        return description;
    }

    int64_t threshold = 0;
    std::string description;
    const auto percentOf = [percentage](int64_t time) {
        // The division comes first and is a whole-number one, dropping any remainder below 100:
        // 90000 at 107 percent gives 900 * 107 = 96300, and so does 90050.
        return WithinInt64(static_cast<double>(time / 100) * percentage);
    };
    if (type == "bestlaptime") {
        // Without a best lap in the first row the threshold becomes 0, and the filter ends below
        // without touching the rows.
        const int64_t best = BestLap(reference) == kNoTime ? 0 : BestLap(reference);
        threshold = percentOf(best);
        description = Printf("%s (%0.0f%% = %s)", classified.c_str(), percentage,
                             ThresholdText(threshold).c_str());
    } else if (type == "bestlaptime_topx") {
        const int64_t topX = CMergeDefinition::ReadInteger(Attribute("topx"));
        // Holds the count between 1 and the number of rows, so a missing or oversized "topx"
        // cannot index past the list.
        const size_t n = static_cast<size_t>(std::clamp<int64_t>(topX, 1, static_cast<int64_t>(rows.size())));
        int64_t sum = 0;
        int count = 0;
        for (size_t i = 0; i < n; ++i) {
            const int64_t lap = BestLap(rows[i]->GetMainCell());
            // Takes the first rows in list order, not the fastest laps, and leaves those without a
            // time out of the average. With laps of 90000, none and 92000, the average is 182000 /
            // 2 = 91000, and 107 percent of it 97370.
            if (lap != kNoTime) {
                sum += lap;
                ++count;
            }
        }
        threshold = count > 0 ? percentOf(sum / count) : 0;
        description = Printf("%s (%0.0f%% %s %d = %s)", classified.c_str(), percentage,
                             CLanguages::CurrentText("lgLabel_Top_X").c_str(), count,
                             ThresholdText(threshold).c_str());
    } else if (type == "minbestlaptime") {
        // Despite the name this is the slowest best lap allowed; it needs neither percentage nor
        // reference row.
        threshold = static_cast<int32_t>(CMergeDefinition::ReadInteger(Attribute("time")));
        description = Printf("%s (%s)", classified.c_str(), ThresholdText(threshold).c_str());
    } else {
        return {};
    }
    // A time limit of 0 would fail every row with a real lap time, so a limit that could not be
    // worked out changes nothing and gives no description.
    if (threshold <= 0) {
        return {};
    }
    Drop(rows, keep, [threshold](CModifyMergeRow& row) {
        const int64_t lap = BestLap(row.GetMainCell());
        // A row without a lap time has not met the limit; a lap equal to it passes.
        return lap == kNoTime || lap > threshold;
    });
    return description;
}
