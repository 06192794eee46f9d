#pragma once

#include "platform/ui/ZDialogTemplate.h"

// What the pages of the decoder wizards (connect, check system, passings, display) share.

// The dialog classes of the lists those pages hold, under the names their templates give.
inline constexpr const char* kTimelineListClass = "CDMTimelineListBox";
inline constexpr const char* kPassingListClass = "CDMPassingListCtrl";
void RegisterDecoderListClasses();

// A page's frame, its size and dialog font, without controls.
ZDialogTemplate DecoderPageTemplate(unsigned templateId);

// A page with a decoder information line over its timeline list, and the passings below; the
// template's id.
unsigned RegisterTimelinePassingsPage(unsigned templateId, int timelineListId, int passingListId);
