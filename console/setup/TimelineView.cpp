#include "console/setup/TimelineView.h"

#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

constexpr int kMargin = 4;
constexpr int kRowHeight = 26;

QString Text(const char* key) {
    return QString::fromStdString(CLanguages::CurrentText(key));
}

}  // namespace

CTimelineView::CTimelineView(QWidget* parent) : QWidget(parent) {
    m_timelines = new CDMTimelineListBox(this);
    m_decoders = new CDMDecoderListCtrl(this);
    m_details = new QCheckBox(Text("lgMenu_Display_Details"), this);
    m_manualSync = new QPushButton(Text("lgButton_ManualSync"), this);
    // The server does not serve a manual synchronisation: shown, never sent.
    m_manualSync->setEnabled(false);
    bool details = false;
    if (ZProfile* profile = ZProfile::Current()) {
        details = profile->GetProfileInt(kDetailsSection, kDetailsKey, 0) != 0;
    }
    m_details->setChecked(details);
    connect(m_details, &QCheckBox::toggled, this, [this](bool on) { SetShowDetails(on); });
    SetShowDetails(details);
}

CTimelineView::~CTimelineView() = default;

void CTimelineView::Init(CDMComm* decoders, CRMComm* store) {
    m_store = store;
    m_timelines->Attach(decoders, store != nullptr ? store->GetDataStore() : nullptr);
    m_decoders->Attach(decoders, kDecoderKind, false);
}

void CTimelineView::SetEvent(CBaseEvent* event) {
    CTrack* track =
        event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId()) : nullptr;
    m_timelines->SetTrack(track);
    m_decoders->SetTrack(track);
}

void CTimelineView::SetShowDetails(bool details) {
    if (m_details->isChecked() != details) {
        m_details->setChecked(details);
    }
    m_timelines->setVisible(!details);
    m_decoders->setVisible(details);
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kDetailsSection, kDetailsKey, details ? 1 : 0);
    }
}

bool CTimelineView::GetShowDetails() const {
    return m_details->isChecked();
}

void CTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width() - 2 * kMargin;
    const int listHeight = std::max(0, height() - kRowHeight - 2 * kMargin);
    m_timelines->setGeometry(kMargin, kMargin, w, listHeight);
    m_decoders->setGeometry(kMargin, kMargin, w, listHeight);
    const int buttonTop = height() - kRowHeight;
    m_details->setGeometry(kMargin, buttonTop, 200, kRowHeight - kMargin);
    m_manualSync->setGeometry(std::max(kMargin, width() - kMargin - 110), buttonTop, 110,
                              kRowHeight - kMargin);
}
