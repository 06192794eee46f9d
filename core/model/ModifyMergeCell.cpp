/*
 * Defines the defaulted constructor and destructor of a pending cell change.
 */
#include "core/model/ModifyMergeCell.h"

CModifyMergeCell::CModifyMergeCell() = default;

CModifyMergeCell::~CModifyMergeCell() = default;
