#pragma once

#include "core/kernel/LogItem.h"

// The log item that the logging service makes for its own lines and reads received items into.
class CKernelLogItem : public CLogItem {
public:
    using CLogItem::CLogItem;
};
