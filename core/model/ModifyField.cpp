/*
 * Fills a pending field definition through CopyDefinition rather than the base assignment.
 */
#include "core/model/ModifyField.h"

CModifyField::~CModifyField() = default;

CModifyField& CModifyField::operator=(const CBaseField& field) {
    CopyDefinition(field);
    return *this;
}
