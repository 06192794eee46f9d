#pragma once

#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

class RestorePassingsModel;

// The held-back passings of the restore dialog: a virtual list over the dialog's rules, with
// full-row selection of several rows and each cell coloured by its passing's kind, flag and
// signal. User interface thread.
class CRestorePassingsListCtrl : public CZelListCtrl {
public:
    // The row pictures: stopwatch, light bulb, cross and battery among them.
    static constexpr int kRowImages = 14527;

    explicit CRestorePassingsListCtrl(QWidget* parent = nullptr);

    // Not owned; it outlives the list. Adds the columns.
    void Init(const RestorePassingsModel* model);
    // Takes the model's rows again.
    void Reload();

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    const RestorePassingsModel* m_model = nullptr;
    ZImageList m_images{16, 16};
};
