#pragma once

#include "console/decoders/ConnectionObserver.h"
#include "console/ui/ZelListBox.h"

class CDMComm;
class CDecoderConnection;

// The progress list of the connect wizard's finish page: always the one line of its connection,
// repainted at every change the connection reports. User interface thread.
class CDMConnectListBox : public CZelListBox, public CConnectionObserver {
public:
    explicit CDMConnectListBox(QWidget* parent = nullptr) : CZelListBox(parent) {}
    ~CDMConnectListBox() override;

    // Neither is owned; the box becomes the connection's listener. The connection's owner takes
    // the listener off before either goes.
    void SetConnection(CDecoderConnection* connection, CDMComm* comm);
    // The one line of the connection, anew.
    void Refresh();

    // CConnectionObserver
    void OnConnectionChanged(const CDecoderConnection& connection) override;

    // Repaints counted since the box was made (tests).
    int GetChangeCount() const { return m_changes; }

private:
    CDecoderConnection* m_connection = nullptr;
    CDMComm* m_comm = nullptr;
    int m_changes = 0;
};
