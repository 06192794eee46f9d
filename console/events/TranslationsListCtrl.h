#pragma once

#include "console/controls/RMListCtrl.h"

// The club transponders list of the translations window: the server's translations view, the
// transponder numbers drawn in the window's blue.
class CTranslationsListCtrl : public CRMListCtrl {
public:
    static constexpr COLORREF kCodeColor = 0xD99117;

    explicit CTranslationsListCtrl(QWidget* parent = nullptr);

    // The record ids (transponder codes) of the selected rows, in list order.
    std::vector<uint32_t> GetSelectedCodes() const;

    int GetItemColors(ZListCustomDraw& draw) const override;
    // The view's widths, widened where a caption with its sort mark would not fit.
    void OnViewColumnsChanged(CVxView* view) override;
};
