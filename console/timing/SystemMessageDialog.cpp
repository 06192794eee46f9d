/*
 * Shows log items in a child list that fills the dialog, and ties the list's columns to the
 * decoder connection. The constructor only builds the list. Observing starts in OnInitDialog and
 * ends in the destructor, and in between the connection callbacks set up the columns or clear the
 * list.
 */
#include "console/timing/SystemMessageDialog.h"

#include "console/timing/LogListCtrl.h"
#include "core/comm/DMComm.h"
#include "platform/ui/ZResources.h"

#include <QResizeEvent>

unsigned CSystemMessageDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 400, 200);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CSystemMessageDialog::CSystemMessageDialog(CDMComm* decoders, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_decoders(decoders), m_list(new CLogListCtrl(this)) {
    setWindowFlags(Qt::Widget);
    SetControlId(m_list, kListId);
    m_list->setGeometry(0, 0, width(), height());
}

CSystemMessageDialog::~CSystemMessageDialog() {
    CDMCommObserver::DetachComm(m_decoders);
}

void CSystemMessageDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CDMCommObserver::AttachComm(m_decoders);
    // A session that came up before the attach has had its OnConnected already, so the columns are
    // set up here.
    if (m_decoders != nullptr && m_decoders->IsConnected()) {
        m_list->SetupColumns();
    }
}

void CSystemMessageDialog::OnConnected() {
    m_list->SetupColumns();
}

void CSystemMessageDialog::OnDisconnected() {
    m_list->Clear();
}

void CSystemMessageDialog::AddLogItem(const CLogItem& item) {
    m_list->AddLogItem(item);
}

void CSystemMessageDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    const QPoint at = m_list->pos();
    // The list keeps its position; its left offset is repeated on the right, its top offset is not
    // repeated at the bottom.
    m_list->setGeometry(at.x(), at.y(), event->size().width() - 2 * at.x(),
                        event->size().height() - at.y());
}
