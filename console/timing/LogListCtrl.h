#pragma once

#include "console/timing/LogItemList.h"
#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

// The decoder message list: the log items the console receives that concern the decoders, newest
// at the bottom, with time, text and the sending decoder's MAC address. The columns exist while
// the decoder manager's session is up; the list follows new messages unless the operator has
// scrolled back. Its rules are LogItemList's. User interface thread.
class CLogListCtrl : public CZelListCtrl {
public:
    static constexpr const char* kColumnSet = "DecoderLogList";
    static constexpr int kImages = 14531;

    explicit CLogListCtrl(QWidget* parent = nullptr);
    ~CLogListCtrl() override;

    // Adds the four columns and loads the column set.
    void SetupColumns();
    // Saves the column set, drops every item and every column.
    void Clear();
    void AddLogItem(const CLogItem& item);

    const LogItemList& Items() const { return m_items; }

protected:
    bool FillItem(ZListItem& item) const override;

private:
    LogItemList m_items;
    ZImageList m_images;
};
