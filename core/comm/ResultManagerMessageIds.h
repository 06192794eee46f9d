#pragma once

#include <cstdint>

// Messages of the result manager (module 5) besides the data-manager set it serves: the lap
// views of the runs and the named table views. The other names of an id are aliases of it.

// Lap views. Each message starts with the uint32 run id.

// From a client: subscribe to the run's rows. From the server: int32 count and the rows.
constexpr uint16_t RM_LapRows = 0x8000;
constexpr uint16_t RM_LapList = RM_LapRows;
// From the server: one row with its competitor id. From a client: a manual passing or a flag,
// the row without its competitor id.
constexpr uint16_t RM_LapRowAdded = 0x8001;
constexpr uint16_t RM_Lap = RM_LapRowAdded;
// A count and rows that changed; from a client without the competitor ids.
constexpr uint16_t RM_LapRowsChanged = 0x8002;
constexpr uint16_t RM_LapsChanged = RM_LapRowsChanged;
// From the server: the complete row list after a recalculation.
constexpr uint16_t RM_LapRowsUpdate = 0x8003;
constexpr uint16_t RM_LapsRecalculated = RM_LapRowsUpdate;
// From a client: int32 close value; ends the subscription.
constexpr uint16_t RM_LapViewClose = 0x8004;
constexpr uint16_t RM_UnsubscribeLaps = RM_LapViewClose;
// From the server: one timeline passing.
constexpr uint16_t RM_TimelinePassing = 0x8005;
// From the server: one section result.
constexpr uint16_t RM_SectionResultAdded = 0x8006;
constexpr uint16_t RM_SectionResult = RM_SectionResultAdded;
// From a client: the run's section results. From the server: groups of section results.
constexpr uint16_t RM_SectionResults = 0x8007;
constexpr uint16_t RM_RowSections = RM_SectionResults;
// From the server: one piece of a whole row list too long for one message, in place of
// RM_LapRows; the pieces come in order and the list is whole with the last (RMLapRowPiece).
constexpr uint16_t RM_LapRowsPiece = 0x8008;

// Table views. Each view message but the list starts with the client's 32-bit view id; the
// blocks that follow are those of CVxView.

// From a client without payload: the list of views; the answer carries int32 count and names.
constexpr uint16_t RM_ViewList = 0x8020;
// From a client: view name, int32 view id, parameter set; the answer: view id, column block.
constexpr uint16_t RM_ViewSubscribe = 0x8021;
// From a client: the same fields as the subscription, ending it; from the server: view name and
// view id of a view that is gone.
constexpr uint16_t RM_ViewRelease = 0x8022;
// View id, attribute block and the whole row block.
constexpr uint16_t RM_ViewAllRows = 0x8024;
// View id, attribute block and the rows added, modified or removed (with their whole body).
constexpr uint16_t RM_ViewRowsAdded = 0x8025;
constexpr uint16_t RM_ViewRowsModified = 0x8026;
constexpr uint16_t RM_ViewRowsRemoved = 0x8027;

// The result manager's own control messages.

// Every run recalculates.
constexpr uint16_t RM_RecalculateAll = 0x8028;
// Every client is dropped.
constexpr uint16_t RM_ResetClients = 0x8029;
// The setup windows' name for the same message: a console asks for it when the columns of the
// result views change (a section's "time and speed"), and every console's views come back as
// after a reset of the clients.
constexpr uint16_t RM_RebuildViews = RM_ResetClients;
// To itself: a merge's source run was rebuilt (merge id, run id).
constexpr uint16_t RM_MergeSourceRebuilt = 0x8030;
