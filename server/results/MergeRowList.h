#pragma once

#include "core/model/ModifyMergeRow.h"

#include <memory>
#include <vector>

// Merge rows while a calculation builds them, in list order; the list owns them until they are
// handed to the merge for publication.
using MergeRowList = std::vector<std::unique_ptr<CModifyMergeRow>>;
