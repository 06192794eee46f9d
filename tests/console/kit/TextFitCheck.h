#pragma once

#include <string>

class CUTF8ComboBoxEx;
class QTableView;
class QWidget;

// What an operator cannot read whole, for the test's message; empty when nothing is cut.
// The closed box's chosen entry: its shown text wider than the text field, or shown cut without
// the whole text as the tool tip.
std::string ComboTextFault(const CUTF8ComboBoxEx& box);
// The list's shown columns: a header text, or a cell text of the rows the list shows, wider than
// its column.
std::string ColumnFitFault(const QTableView& list);
// The list's shown columns together wider than the list: it scrolls sideways.
std::string ColumnRowFault(const QTableView& list);
// The shown controls inside the area, at any depth: one that reaches out of its parent, a button's,
// check box's or group box's text wider than its room, a label line wider than the label, or a
// closed box's chosen entry that does not fit (ComboTextFault for boxes that cut their texts).
std::string WidgetFitFault(const QWidget& area);
