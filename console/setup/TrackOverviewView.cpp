/*
 * Puts a heading and a fixed-size track picture on a white dialog page and switches both to the
 * track of whichever event is set. The constructor registers the page's template and creates the
 * picture. Init then gives the picture its connections and keeps the store, in which SetEvent
 * looks up the event's track by id. Before Init there is no store, so SetEvent shows no track and
 * a heading without a name.
 */
#include "console/setup/TrackOverviewView.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/decoders/DMTrackOverview.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
// The picture keeps its own size; the page scrolls nothing.
constexpr int kPictureSize = 500;

}  // namespace

unsigned CTrackOverviewView::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgLabel_Track_Configuration";
    dialog.rect = ZDialogTemplate::At(0, 0, 340, 320);
    dialog.controls = {At(kHeadingId, Kind::kStatic, "lgLabel_Track_Configuration", 7, 5, 320, 10)};
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// RegisterTemplate runs while the base class's argument is evaluated, so the template is in
// ZResources before CZelDialog is given its id.
CTrackOverviewView::CTrackOverviewView(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    // A child widget does not fill its own background by default; without this the white Window
    // colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_overview = new CDMTrackOverview(this);
    m_overview->setWindowTitle(QStringLiteral("Track Overview"));
    SetControlId(m_overview, kOverviewId);
    m_overview->setGeometry(10, 28, kPictureSize, kPictureSize);
}

CTrackOverviewView::~CTrackOverviewView() = default;

void CTrackOverviewView::Init(CWFComm* fileComm, CDMComm* decoders, CRMComm* store) {
    InitDialog();
    m_store = store;
    m_overview->Attach(fileComm, decoders, nullptr, false);
    m_overview->show();
}

void CTrackOverviewView::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kHeadingId), &CZelStyleTable::GetBoldFont);
    SetHeading({});
}

void CTrackOverviewView::SetEvent(CBaseEvent* event) {
    m_event = event;
    CTrack* track =
        event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId()) : nullptr;
    // A null track is passed on as well, so the previous event's track does not stay on the page.
    m_overview->SetTrack(track);
    SetHeading(track != nullptr ? track->GetName() : std::string());
}

void CTrackOverviewView::SetHeading(const std::string& trackName) {
    const CLanguages* languages = CLanguages::Current();
    // Without a current language the English words stand in: a track named "Oval" gives "Graphical
    // overview of Oval".
    const std::string text = languages != nullptr
                                 ? languages->GetTextArg("lgLabel_Graphical_Overview_of", trackName)
                                 : "Graphical overview of " + trackName;
    if (auto* heading = dynamic_cast<CUTF8Static*>(GetDlgItem(kHeadingId))) {
        heading->SetWindowTextUtf8(text);
    }
}

std::string CTrackOverviewView::GetHeading() const {
    auto* heading = dynamic_cast<CUTF8Static*>(GetDlgItem(kHeadingId));
    return heading != nullptr ? heading->GetWindowTextUtf8() : std::string();
}
