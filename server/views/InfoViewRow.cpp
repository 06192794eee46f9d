#include "server/views/InfoViewRow.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"

#include <cstring>

namespace {

constexpr int kFullForm = 0;
constexpr uint8_t kCountsUp = 1;
constexpr int64_t kMicroseconds = 1'000'000;
// Room for any time or date text of the locale.
constexpr size_t kTextRoom = 256;

}  // namespace

CInfoViewRow::CInfoViewRow() : CBaseViewRow(0) {}

CInfoViewRow::~CInfoViewRow() = default;

void CInfoViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    const int64_t now = GetCurrentTimeUs();
    ClearCells();
    char text[kTextRoom];
    FormatTimeSpan(text, sizeof text, now, kFullForm, 0, false);
    // Hours and minutes: the seconds and their colon go.
    const size_t length = std::strlen(text);
    PutStringCell(std::string(text, length >= 3 ? length - 3 : 0));
    PutRunningTimeCell(now, now, kCountsUp, 0, 0);
    // The clock counts local time from 1970: broken down as universal time it is the local date.
    FormatTimeStamp(text, sizeof text, "%x", now / kMicroseconds, true);
    PutStringCell(text);
}
