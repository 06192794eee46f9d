#pragma once

#include "console/championship/GridWizardRules.h"

#include <cstdint>
#include <optional>
#include <string>

class CRMComm;
class CRMTreeCtrl;
class QWidget;

// What the starting-grid wizard's pages share over their rules: the event a run tree is limited
// to, a tree's selection as the rules read it, a refusal shown, and a key's text with its argument.
namespace GridWizardPage {

// The event above the group of a run or merge, when the group has one.
std::optional<uint32_t> EventAbove(CRMComm* comm, uint32_t id);
// Shows the runs of the event above the record's group in the tree, or every event's when the
// group has none.
void ShowAround(CRMTreeCtrl& tree, CRMComm* comm, uint32_t id);
// The tree's selection: a run (or, with merges, a merge) first, else a group.
GridWizardRules::TreeSelection Selection(CRMComm* comm, const CRMTreeCtrl& tree, bool merges);
// The refusal's message box with its caption and icon.
void Refuse(QWidget* owner, const GridWizardRules::Refusal& refusal, unsigned icon);
// The key's text formatted with the argument.
std::string TextWith(const std::string& key, const std::string& argument);

}  // namespace GridWizardPage
