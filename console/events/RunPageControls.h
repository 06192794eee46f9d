#pragma once

// The control classes the run dialog's page templates name, registered once with the dialog
// base: the duration and date-time pickers, the laps arrows and the timeline check list.
namespace RunPageControls {

inline constexpr char kDurationClass[] = "CRunDurationCtrl";
inline constexpr char kDateTimeClass[] = "CRunDateTimeCtrl";
inline constexpr char kLapsSpinClass[] = "CRunLapsSpin";
inline constexpr char kTimelineListClass[] = "CRunTimelineList";
inline constexpr char kTabClass[] = "CRunTabCtrl";

void Register();

}  // namespace RunPageControls
