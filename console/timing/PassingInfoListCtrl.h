#pragma once

#include "console/ui/ZelListCtrl.h"

class PassingInfoModel;

// The passing details window's list: fifteen label and value lines of the passing its model
// shows, without column header and without scrolling, black on white. No model shows nothing.
// User interface thread.
class CPassingInfoListCtrl : public CZelListCtrl {
public:
    static constexpr int kLabelWidth = 120;
    static constexpr int kValueWidth = 200;

    explicit CPassingInfoListCtrl(QWidget* parent = nullptr);

    void SetModel(const PassingInfoModel* model);
    // Asks every line again.
    void Refresh();

    bool FillItem(ZListItem& item) const override;

private:
    const PassingInfoModel* m_model = nullptr;
};
