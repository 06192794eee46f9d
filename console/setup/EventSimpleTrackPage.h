#pragma once

#include "console/setup/PreviousEvents.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/TracksObserver.h"

#include <string>
#include <vector>

class CEventWizardDialog;
class CRMComm;
class CUTF8ComboBoxEx;
class QAbstractButton;

// The event wizard's choice of how the event gets its track: a new track through the track
// wizard, a copy of the track of a previous event (chosen in a list of the events by year), or
// an existing track (the next page's list). The track wizard opens when the page is left; the page
// stays when it was cancelled or when a year header was chosen.
class CEventSimpleTrackPage : public CZelWizardPageCallback, public CTracksObserver {
public:
    static constexpr unsigned kTemplateId = 13814;
    static constexpr int kImages = 14524;
    enum ControlId : int {
        kNewId = 1000,
        kNewNoteId = 1001,
        kPreviousId = 1002,
        kPreviousBoxId = 1003,
        kExistingId = 1004,
    };

    // Neither is owned; both outlive the page.
    CEventSimpleTrackPage(CRMComm& comm, CEventWizardDialog* wizard, QWidget* parent = nullptr);

    QAbstractButton& Choice(int id) const;
    CUTF8ComboBoxEx& PreviousBox() const;
    // The previous events as listed (after the page was last shown).
    const std::vector<PreviousEvents::Item>& Previous() const { return m_previous; }

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    void OnTracksChanged(int32_t, CBaseTrack*, int64_t) override {}

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillPreviousTracks();

    CRMComm& m_comm;
    CEventWizardDialog* m_wizard;
    std::vector<PreviousEvents::Item> m_previous;
};
