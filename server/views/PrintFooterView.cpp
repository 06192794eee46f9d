#include "server/views/PrintFooterView.h"

#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "server/views/BaseViewRow.h"

namespace {

// The event's detail line that holds a number, not a footer text.
constexpr size_t kSkippedLine = CBaseEvent::kNumberLine;
constexpr size_t kTextRoom = 256;

}  // namespace

CPrintFooterView::CPrintFooterView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CPrintView(owner, data) {}

CPrintFooterView::~CPrintFooterView() = default;

bool CPrintFooterView::DefineColumns() {
    int32_t uniqueId = 0;
    GetParameters().GetLong("UniqueID", uniqueId);
    CBaseEvent* event = FindEventOf(uniqueId);
    const CBaseEvent* top =
        event != nullptr && GetData() != nullptr ? GetData()->GetTopEvent(event) : nullptr;
    const auto line = [top](size_t index) -> Cell {
        return {top != nullptr ? top->GetDetailLine(index) : std::string(), true};
    };
    AddTextColumns("lgFooter_Value");
    const CPackage* package = CPackage::Current();
    AddTextRow({}, line(0), {package != nullptr ? package->GetProductName() : std::string()});
    AddTextRow({}, line(1), {});
    AddTextRow({}, line(2), {});
    AddTextRow({}, line(kSkippedLine + 1), {});
    m_printedRow = AddTextRow({}, {}, {});
    WritePrintedRow();
    return true;
}

void CPrintFooterView::SendAllRows(const CClient& client) {
    WritePrintedRow();
    CPrintView::SendAllRows(client);
}

void CPrintFooterView::WritePrintedRow() {
    if (m_printedRow == nullptr) {
        return;
    }
    char now[kTextRoom];
    // The process clock counts local time; the locale's form may name the zone, so the instant
    // is broken down in the machine's zone rather than as universal time.
    FormatTimeStamp(now, sizeof now, "%c", GetCurrentTimeSeconds() + GetTimeZoneBiasSeconds(),
                    false);
    WriteCells(*m_printedRow, {CLanguages::CurrentText("lgLabel_Printed") + " " + now, true}, {},
               {});
}
