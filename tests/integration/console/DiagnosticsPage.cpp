/*
 * Searches the frame's widget tree for the data page, then works its event and run combos by hand
 * until the presenter reports the wanted run.
 */
#include "tests/integration/console/DiagnosticsPage.h"

#include "console/app/MainFrame.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/DataPage.h"
#include "tests/integration/console/ConsoleUnderTest.h"

#include <QWidget>

CDataPage* DiagnosticsPage::Find(const ConsoleUnderTest& console) {
    if (console.Frame() == nullptr) {
        return nullptr;
    }
    for (QWidget* child : console.Frame()->findChildren<QWidget*>()) {
        if (auto* page = dynamic_cast<CDataPage*>(child)) {
            return page;
        }
    }
    return nullptr;
}

bool DiagnosticsPage::ChooseRun(CDataPage& page, uint32_t runId) {
    if (page.Presenter().GetRunId() == runId) {
        return true;
    }
    // Runs are listed per event, so each event is selected before its run combo is read. When no
    // run matches, the last event tried stays selected.
    for (int entry = 0; entry < page.EventCombo().GetCount(); ++entry) {
        page.EventCombo().SetCurSel(entry);
        page.OnEventComboChanged(entry);
        for (int run = 0; run < page.RunCombo().GetCount(); ++run) {
            if (static_cast<uint32_t>(page.RunCombo().GetItemData(run)) == runId) {
                page.RunCombo().SetCurSel(run);
                page.OnRunComboChanged(run);
                // Picking the entry is not enough: the presenter must report the run.
                return page.Presenter().GetRunId() == runId;
            }
        }
    }
    return false;
}
