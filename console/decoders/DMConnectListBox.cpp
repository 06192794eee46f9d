/*
 * Ties a list box to one connection and repaints when it reports a change.
 */
#include "console/decoders/DMConnectListBox.h"

#include "console/decoders/DMConnectItem.h"
#include "console/decoders/DecoderConnection.h"

#include <memory>

CDMConnectListBox::~CDMConnectListBox() = default;

void CDMConnectListBox::SetConnection(CDecoderConnection* connection, CDMComm* comm) {
    // The old connection is released first, or it would go on reporting to this box.
    if (m_connection != nullptr) {
        m_connection->SetListener(nullptr);
    }
    m_connection = connection;
    m_comm = comm;
    if (m_connection != nullptr) {
        m_connection->SetListener(this);
    }
}

void CDMConnectListBox::Refresh() {
    DeleteAllItems();
    if (m_connection != nullptr) {
        AddItem(std::make_unique<CDMConnectItem>(*m_connection, m_comm));
    }
}

void CDMConnectListBox::OnConnectionChanged(const CDecoderConnection&) {
    ++m_changes;
    // Repainting suffices: the item reads the connection's state while drawing, so it need not be
    // rebuilt.
    viewport()->update();
}
