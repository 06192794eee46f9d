#pragma once

#include "console/ui/UTF8ComboBoxEx.h"
#include "core/model/EventsObserver.h"
#include "core/model/TracksObserver.h"

#include <cstdint>

class CBaseDataCommInterface;
class CBaseEvent;
class CBaseTrack;
class CZelDialog;

// The event selector: the connection's top-level events, newest first, under a header line per
// year. It follows the store's events and keeps the chosen event across refills. User interface
// thread.
class CRMEventComboBox : public CUTF8ComboBoxEx, public CTracksObserver, public CEventsObserver {
public:
    static constexpr int kDroppedWidth = 400;

    explicit CRMEventComboBox(QWidget* parent = nullptr);
    ~CRMEventComboBox() override;

    // A selector in place of the dialog's template control of the id, under that id. The
    // template's height is that of the open list; the box itself is one line high.
    static CRMEventComboBox* InPlaceOf(CZelDialog& dialog, int id);

    // The connection's record store (not owned); the box fills itself from it and follows it.
    void SetData(CBaseDataCommInterface* data);
    // Null selects the first line; an event without a line changes nothing.
    void SelectEvent(const CBaseEvent* event);
    // The operator chose the line: a year's header line passes the choice on to the line below
    // it. The chosen line's event; null when there is none.
    CBaseEvent* TakeChoice(int index);

    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;

private:
    void Fill();

    CBaseDataCommInterface* m_data = nullptr;
};
