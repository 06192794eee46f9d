/*
 * Defines the defaulted constructor and destructor of a pending section change.
 */
#include "core/model/ModifySection.h"

CModifySection::CModifySection() = default;

CModifySection::~CModifySection() = default;
