#pragma once

#include "console/ui/ZelListBoxItem.h"

#include <cstdint>

class CDMComm;
class CDecoderConnection;

// The progress line of the connect wizard: the connection's device picture with its state's
// overlay, the state word in bold and the state sentence (ConnectProgressLine), 100 pixels high.
// Its key is the connection; a connected device is looked up in the client at each drawing.
class CDMConnectItem : public CZelListBoxItem {
public:
    static constexpr int kHeight = 100;

    // Neither is owned; comm may be null.
    CDMConnectItem(const CDecoderConnection& connection, CDMComm* comm)
        : m_connection(connection), m_comm(comm) {}

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override;
    int64_t GetSortKey() override { return 0; }
    int GetHeight() override { return kHeight; }

private:
    const CDecoderConnection& m_connection;
    CDMComm* m_comm;
};
