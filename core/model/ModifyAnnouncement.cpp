/*
 * Fills a pending announcement from any base announcement through the base class's assignment.
 */
#include "core/model/ModifyAnnouncement.h"

CModifyAnnouncement::~CModifyAnnouncement() = default;

CModifyAnnouncement& CModifyAnnouncement::operator=(const CBaseAnnouncement& announcement) {
    CBaseAnnouncement::operator=(announcement);
    return *this;
}
