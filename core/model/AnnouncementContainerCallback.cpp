/*
 * Gives the four notifications empty bodies, so an owner overrides just the ones it acts on and
 * the rest cost nothing.
 */
#include "core/model/AnnouncementContainerCallback.h"

CAnnouncementContainerCallback::~CAnnouncementContainerCallback() = default;

void CAnnouncementContainerCallback::OnAnnouncementsLoaded(int64_t) {}

void CAnnouncementContainerCallback::OnAnnouncementAdded(int64_t) {}

void CAnnouncementContainerCallback::OnAnnouncementModified(int64_t) {}

void CAnnouncementContainerCallback::OnAnnouncementRemoved(int64_t) {}
