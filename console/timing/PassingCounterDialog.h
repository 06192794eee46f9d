#pragma once

#include "console/timing/IPassingCounterWindow.h"
#include "console/timing/PassingBeep.h"
#include "console/timing/PassingCounterModel.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMCommObserver.h"
#include "core/model/DMCommObserver.h"

#include <memory>

class CVxLogWriter;
class CDMComm;
class CRMComm;
class CZelCounter;
class IBeepPlayer;
class QCheckBox;

// The passing counter of the timing tab: a small floating window that counts the live passings
// at the start/finish lines while a run is current, in large digits from 0 to 99, and can beep
// for each. The timing page makes it hidden, shows and hides it, and resets it on F12. Its rules
// are PassingCounterModel's; the beep plays on CPassingBeep's sound thread. User interface
// thread.
class CPassingCounterDialog : public CZelDialog,
                              public IPassingCounterWindow,
                              public CRMCommObserver,
                              public CDMCommObserver {
public:
    static constexpr unsigned kTemplate = 14542;
    static constexpr int kCounterId = 14580;
    static constexpr int kResetId = 14631;
    static constexpr int kBeepBoxId = 14573;
    static constexpr int kBeepLabelId = 14732;
    static constexpr const char* kSection = "Operator";
    static constexpr const char* kBeepEntry = "BeepOnPassing";
    static constexpr const char* kPlacement = "PassingCounterScreen";
    static constexpr const char* kLogCategory = "passingcounter";

    // The log is the module's (the beep's lines go there too). Null player: the build's
    // default. Any pointer may be null.
    CPassingCounterDialog(CVxLogWriter* log, CDMComm* decoders, CRMComm* comm, QWidget* parent,
                          std::unique_ptr<IBeepPlayer> player = nullptr);
    ~CPassingCounterDialog() override;

    static unsigned RegisterTemplate();

    QWidget& GetWindow() override { return *this; }
    void ResetCounter() override { Reset(); }
    void Reset();

    void OnCurrentRun(CRun* run) override;
    void OnSinglePassing(CBasePassing* passing) override;

    PassingCounterModel& Model() { return m_model; }
    CPassingBeep& Beep() { return m_beep; }
    bool IsBeepReady() const { return m_beepReady; }
    CZelCounter& Counter() const;
    QCheckBox& BeepBox() const;

protected:
    void OnInitDialog() override;
    // Enter and Escape do not close the counter.
    void OnOK() override {}
    void OnCancel() override { hide(); }

private:
    void ShowCount();

    CVxLogWriter* m_log;  // the module's log, or null
    CDMComm* m_decoders;
    CRMComm* m_comm;
    PassingCounterModel m_model;
    CPassingBeep m_beep;
    bool m_beepReady = false;
    bool m_started = false;
};
