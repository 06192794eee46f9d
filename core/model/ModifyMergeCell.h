#pragma once

#include "core/model/BaseMergeCell.h"

// A cell of a pending row change; it takes every field of a cell through the base's copy.
class CModifyMergeCell : public CBaseMergeCell {
public:
    CModifyMergeCell();
    ~CModifyMergeCell() override;
};
