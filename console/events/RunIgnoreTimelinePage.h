#pragma once

#include "console/events/RunPage.h"

class QTreeWidget;

// The Timelines page: the timelines of the run's track, each ticked unless the run ignores it.
// Saving makes the run ignore every timeline left unticked, each with a log line. User interface
// thread.
class CRunIgnoreTimelinePage : public RunPage {
public:
    static constexpr unsigned kTemplateId = 15271;
    static constexpr int kListId = 15272;
    static constexpr int kUseWidth = 50;
    static constexpr int kNameWidth = 150;

    CRunIgnoreTimelinePage(IRunDialog& dialog, RunDialogModel& model, std::string title,
                           QWidget* parent);

    void LoadFromRun() override;
    void SaveToRun(CModifyRun& run) override;

    QTreeWidget& List() const;

private:
    static unsigned RegisterTemplate();
};
