#pragma once

#include "server/views/PrintView.h"

#include <string>

class CBaseEvent;

// `lgView_PrintFooter`: the five footer lines of a printed report: the footer texts of the
// report's top event, the product name and the time of printing. Each subscriber's rows carry
// the time at which it subscribed, since a view shared by several reports would otherwise stamp
// them all with the time of the first.
//
// Used on the result manager's thread.
class CPrintFooterView : public CPrintView {
public:
    CPrintFooterView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CPrintFooterView() override;

    bool DefineColumns() override;
    // The print line is written anew with the current time, then the rows go to the client.
    void SendAllRows(const CClient& client) override;

private:
    void WritePrintedRow();

    CBaseViewRow* m_printedRow = nullptr;
};
