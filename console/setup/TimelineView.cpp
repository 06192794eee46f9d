/*
 * Builds the setup view from three lists, a check box, a disabled button and, once a decoder comm
 * is known, the appliance panel. Init must come before SetEvent, because the event's track is
 * looked up in the store that Init keeps. The check box is the single record of the details
 * choice: SetShowDetails brings the visible list and the profile into line with it, and
 * GetShowDetails reads it back. LayOut places everything by hand, on each resize and once more
 * when the panel is made.
 */
#include "console/setup/TimelineView.h"

#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DMRFBasestationListBox.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/KTXConnectionDialog.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kMargin = 5;
constexpr int kBottomMargin = 7;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 110;

QString Text(const char* key) {
    return QString::fromStdString(CLanguages::CurrentText(key));
}

}  // namespace

CTimelineView::CTimelineView(QWidget* parent) : QWidget(parent) {
    m_timelines = new CDMTimelineListBox(this);
    m_decoders = new CDMDecoderListCtrl(this);
    m_basestations = new CDMRFBasestationListBox(this);
    m_details = new QCheckBox(Text("lgMenu_Display_Details"), this);
    m_manualSync = new QPushButton(Text("lgButton_ManualSync"), this);
    // The server does not serve a manual synchronisation: shown, never sent.
    m_manualSync->setEnabled(false);
    bool details = true;
    if (ZProfile* profile = ZProfile::Current()) {
        details = profile->GetProfileInt(kDetailsSection, kDetailsKey, 1) != 0;
    }
    m_details->setChecked(details);
    // Connected after the first setChecked, so restoring the stored choice does not fire it. The
    // direct call below is still needed: setting an unticked box to false emits nothing, and
    // neither list would be hidden.
    connect(m_details, &QCheckBox::toggled, this, [this](bool on) { SetShowDetails(on); });
    SetShowDetails(details);
}

CTimelineView::~CTimelineView() = default;

void CTimelineView::Init(CDMComm* decoders, CRMComm* store) {
    m_store = store;
    m_timelines->Attach(decoders, store != nullptr ? store->GetDataStore() : nullptr);
    m_decoders->Attach(decoders, kDecoderKind, false);
    m_basestations->Attach(decoders);
    // The panel is made once: a second Init attaches the lists again but keeps the first panel.
    if (decoders != nullptr && m_appliance == nullptr) {
        m_appliance = CreateKTXConnectionDialog(decoders, this);
        m_appliance->move(0, 0);
        LayOut();
    }
}

void CTimelineView::SetEvent(CBaseEvent* event) {
    CTrack* track =
        event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId()) : nullptr;
    m_timelines->SetTrack(track);
    m_decoders->SetTrack(track);
}

void CTimelineView::SetShowDetails(bool details) {
    // A change of the box emits toggled, which enters this method again through the lambda. The
    // box already matches by then, so the nested call goes no deeper.
    if (m_details->isChecked() != details) {
        m_details->setChecked(details);
    }
    m_timelines->setVisible(details);
    m_decoders->setVisible(!details);
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kDetailsSection, kDetailsKey, details ? 1 : 0);
    }
}

bool CTimelineView::GetShowDetails() const {
    return m_details->isChecked();
}

void CTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// The appliance panel keeps its width over the full height; right of it the choice and the
// button on top, the lists below them, and the base stations keeping their height at the bottom.
void CTimelineView::LayOut() {
    int left = kMargin;
    if (m_appliance != nullptr) {
        m_appliance->setGeometry(0, 0, m_appliance->width(), height());
        left = m_appliance->width() + kMargin;
    }
    const int w = std::max(0, width() - left - kMargin);
    // The choice on the left and the button on the right of one row; where both do not fit, the
    // button takes the row below.
    const int detailsWidth = std::min(w, m_details->sizeHint().width());
    m_details->setGeometry(left, kMargin, detailsWidth, kRowHeight);
    int buttonTop = kMargin;
    // With no panel and a width of 600, w is 590 and a check box of 120 needs 235, so both share
    // the row and the lists start at 34. At a width of 200, w is 190, the button drops to 34 and
    // the lists start at 63.
    if (detailsWidth + kMargin + kButtonWidth > w) {
        buttonTop += kRowHeight + kMargin;
    }
    m_manualSync->setGeometry(std::max(left, width() - kMargin - kButtonWidth), buttonTop,
                              kButtonWidth, kRowHeight);
    const int listTop = buttonTop + kRowHeight + kMargin;
    // Measured up from the bottom but held at listTop, so in a low window the base stations run
    // past the lower edge instead of covering the button, and the list height becomes 0.
    const int basestationTop = std::max(listTop, height() - kBottomMargin - kBasestationHeight);
    m_basestations->setGeometry(left, basestationTop, w, kBasestationHeight);
    const int listHeight = std::max(0, basestationTop - kMargin - listTop);
    m_timelines->setGeometry(left, listTop, w, listHeight);
    m_decoders->setGeometry(left, listTop, w, listHeight);
}
