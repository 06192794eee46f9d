#pragma once

#include "platform/ui/ZWnd.h"

#include <QAbstractScrollArea>

#include <cstdint>

class CRMComm;

// The chart windows of the timing windows (the competitor chart and the lap chart): a scrolled
// window that shows one run of the comm object. The owner gives the comm, shows a run, closes it
// before showing another, and asks for a refresh when the run's settings may have changed.
// User interface thread.
class CRMBaseChart : public QAbstractScrollArea, public ZWnd {
public:
    explicit CRMBaseChart(QWidget* parent);
    ~CRMBaseChart() override;

    virtual void SetComm(CRMComm* comm) = 0;
    virtual void SetRun(uint32_t runId) = 0;
    virtual void CloseRun() = 0;
    virtual void Refresh() = 0;
};
