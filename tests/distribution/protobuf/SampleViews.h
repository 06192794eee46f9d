#pragma once

#include <cstdint>

// Representative data-feed messages for the schema's tests, its fuzz target and its benchmark:
// realistic values of a race, with negative times, the no-time value, split differences, UTF-8
// texts, enum numbers the enums do not name, and two entries in every repeated field. Only the
// sources that use them include the generated headers.
namespace TramoxViews {
class View;
}
namespace TramoxViewResults {
class ResultView;
}
namespace TramoxViewLapTimes {
class LapTimesView;
}

namespace SampleViews {

// The program's value for "no time".
constexpr int64_t kNoTime = INT64_MAX;
// The members of the envelope's oneof, numbered 1 to 17.
constexpr int kMemberCount = 17;

// A View whose member `member` (1 to 17) holds a representative value set.
TramoxViews::View Sample(int member);

// A result update of `rows` rows with `sections` section and best-section entries and `drivers`
// driver slots each, every field set.
void FillResultView(TramoxViewResults::ResultView& view, int rows, int sections, int drivers);
// A lap update of `rows` rows of ten competitors, every field set.
void FillLapTimesView(TramoxViewLapTimes::LapTimesView& view, int rows);

}  // namespace SampleViews
