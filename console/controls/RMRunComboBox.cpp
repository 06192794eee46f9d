/*
 * Keeps the run selector filled from the record store and remembers the chosen record by id.
 * Changes of event, selection or schedule mode are stored and followed by a refill, as are reports
 * from the store. Fill turns the stored state into options and shows the lines it gets back. Until
 * SetData supplies a store Fill does nothing, so the other settings may be made earlier and take
 * effect then.
 */
#include "console/controls/RMRunComboBox.h"

#include "console/controls/RecordComboLines.h"
#include "console/controls/RecordOrder.h"
#include "console/controls/RecordStripImages.h"
#include "console/controls/RunComboFiller.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

CRMRunComboBox::CRMRunComboBox(QWidget* parent)
    : CUTF8ComboBoxEx(parent),
      m_eventFilter(RunComboFiller::kNone),
      m_selectedRun(RunComboFiller::kNone),
      m_selectedMerge(RunComboFiller::kNone) {
    // The operator's choice is what the next refill selects again.
    QObject::connect(this, &QComboBox::activated, [this](int index) { OnChosen(index); });
}

CRMRunComboBox::~CRMRunComboBox() = default;

void CRMRunComboBox::SetData(CBaseDataCommInterface* data, int32_t includeMerges) {
    m_data = data;
    m_includeMerges = includeMerges != 0;
    if (m_data == nullptr) {
        return;
    }
    CEventsObserver::Attach(m_data);
    CRunsObserver::Attach(m_data);
    SetDroppedWidth(RunComboFiller::kMinDropWidth);
    SetImageList(RecordStripImages::Load(RecordStripImages::kRunStrip));
    Fill();
}

void CRMRunComboBox::SetEvent(const CBaseEvent* event) {
    m_eventFilter = event != nullptr ? event->GetId() : RunComboFiller::kNone;
    Fill();
}

void CRMRunComboBox::SelectRun(const CBaseRun* run) {
    m_selectedRun = run != nullptr ? run->GetId() : RunComboFiller::kNone;
    m_selectedMerge = RunComboFiller::kNone;
    Fill();
}

void CRMRunComboBox::SelectMerge(const CBaseMerge* merge) {
    m_selectedMerge = merge != nullptr ? merge->GetId() : RunComboFiller::kNone;
    // Fill looks at the run id first, so one left over here would win over the merge.
    m_selectedRun = RunComboFiller::kNone;
    Fill();
}

void CRMRunComboBox::SetShowSchedule(bool on) {
    m_schedule = on;
    Fill();
}

void CRMRunComboBox::OnEventsChanged(int32_t, CBaseEvent* event, int64_t) {
    // A report that names no event causes no refill, unlike the run reports below, which always
    // do.
    if (event != nullptr) {
        Fill();
    }
}

void CRMRunComboBox::OnRunsChanged(int32_t, CBaseRun*, int64_t) {
    Fill();
}

void CRMRunComboBox::OnChosen(int index) {
    const int64_t data = GetItemData(index);
    // Group and date headings carry the header value; choosing one leaves the remembered record as
    // it was.
    if (data <= RunComboFiller::kHeaderData) {
        return;
    }
    const auto id = static_cast<uint32_t>(data);
    // The id itself tells its kind, so at most one of the two members is set and the other is
    // cleared. No refill is needed, as the box already shows the choice.
    m_selectedRun = RecordOrder::IsRun(id) ? id : RunComboFiller::kNone;
    m_selectedMerge = RecordOrder::IsMerge(id) ? id : RunComboFiller::kNone;
}

void CRMRunComboBox::Fill() {
    if (m_data == nullptr) {
        return;
    }
    RunComboFiller::Options options;
    options.eventFilter = m_eventFilter;
    options.includeMerges = m_includeMerges;
    options.schedule = m_schedule;
    options.twelveHour = UsesTwelveHourClock();
    // With no run chosen and merge 12 remembered, 12 is selected; with neither, the filler is
    // given kNone.
    options.selection =
        m_selectedRun != RunComboFiller::kNone ? m_selectedRun : m_selectedMerge;
    const RunComboFiller::Result result = RunComboFiller::Fill(*m_data, options);
    SetDroppedWidth(result.dropWidth);
    RecordComboLines::Show(*this, result.lines, RunComboFiller::kHeaderData, result.selected);
    // A refill without lines disables the box and a later one with lines enables it again. With
    // the option off, the enabled state is left to the owner.
    if (m_enableOnContent) {
        setEnabled(!result.lines.empty());
    }
}
