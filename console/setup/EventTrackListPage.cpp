/*
 * Serves as the base of pages that show a single list for the current event's track. The
 * constructor registers an empty template under the given id, and a derived class hands over its
 * list through SetList. SetEvent then looks up the track and passes it, or null, to the derived
 * OnTrack.
 */
#include "console/setup/EventTrackListPage.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kMargin = 4;

unsigned RegisterPageTemplate(unsigned id, const char* captionKey) {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(id);
    dialog.caption = captionKey;
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 200);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return id;
}

}  // namespace

CEventTrackListPage::CEventTrackListPage(unsigned templateId, const char* captionKey,
                                         CRMComm* store, QWidget* parent)
    : CZelDialog(RegisterPageTemplate(templateId, captionKey), parent), m_store(store) {
    // A dialog is a window of its own by default; this flag makes it an ordinary child embedded in
    // its parent.
    setWindowFlags(Qt::Widget);
}

CEventTrackListPage::~CEventTrackListPage() = default;

void CEventTrackListPage::SetList(QWidget* list, int controlId) {
    m_list = list;
    SetControlId(list, controlId);
}

void CEventTrackListPage::SetEvent(CBaseEvent* event) {
    m_event = event;
    OnTrack(event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId())
                                                   : nullptr);
}

void CEventTrackListPage::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    if (m_list != nullptr) {
        // The lower limit keeps a tiny page from giving a negative size: a width of 6 less two
        // margins of 4 would be -2.
        m_list->setGeometry(kMargin, kMargin, std::max(0, width() - 2 * kMargin),
                            std::max(0, height() - 2 * kMargin));
    }
}
