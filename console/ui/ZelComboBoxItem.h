#pragma once

#include "console/ui/ZelListBoxItem.h"

// One line of an item combo box: the same operations as a list box line, so both boxes draw
// their lines alike.
class CZelComboBoxItem : public CZelListBoxItem {};
