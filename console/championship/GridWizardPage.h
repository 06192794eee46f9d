#pragma once

#include "console/championship/GridWizardRules.h"

#include <cstdint>
#include <optional>
#include <string>

class CRMComm;
class CRMTreeCtrl;
class QWidget;

// What the starting-grid wizard's pages share over their rules: the event a run tree is limited
// to, a tree's selection as the rules read it, a refusal shown, and a key's text with a name.
namespace GridWizardPage {

// The event above the group of a run or merge, when the group has one.
std::optional<uint32_t> EventAbove(CRMComm* comm, uint32_t id);
// The tree's selection: a run (or, with merges, a merge) first, else a group.
GridWizardRules::TreeSelection Selection(CRMComm* comm, const CRMTreeCtrl& tree, bool merges);
// The refusal's message box with its caption and icon.
void Refuse(QWidget* owner, const GridWizardRules::Refusal& refusal, unsigned icon);
// The text with its first "%s" replaced by the name.
std::string Format(const std::string& text, const std::string& name);

}  // namespace GridWizardPage
