#pragma once

#include "platform/ui/ZDialogTemplate.h"

#include <vector>

// The control classes the run dialog's page templates name, registered once with the dialog
// base: the duration and date-time pickers, the laps arrows and the timeline check list.
namespace RunPageControls {

inline constexpr char kDurationClass[] = "CRunDurationCtrl";
inline constexpr char kDateTimeClass[] = "CRunDateTimeCtrl";
inline constexpr char kLapsSpinClass[] = "CRunLapsSpin";
inline constexpr char kTimelineListClass[] = "CRunTimelineList";
inline constexpr char kTabClass[] = "CRunTabCtrl";

void Register();
// Registers the control classes and a page's template: the pages' common size with the
// controls. Returns the template id.
unsigned RegisterPage(unsigned templateId, std::vector<ZDialogTemplate::Control> controls);

}  // namespace RunPageControls
