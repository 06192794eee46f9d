/*
 * Turns typing in the box into a filter on the attached list. Text goes through Apply, while an
 * empty box and the button share ShowAll, which ends in Reset. Without a list, typing has no
 * effect on rows.
 */
#include "console/timing/ResultSearch.h"

#include "console/controls/RMListCtrl.h"
#include "console/timing/RunResultTabs.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/VxView.h"

#include <QSignalBlocker>

#include <string>
#include <vector>

ResultSearch::ResultSearch(CUTF8Edit& box, CUTF8Button& showAll, QObject* context)
    : m_box(box), m_showAll(showAll) {
    m_showAll.setEnabled(false);
    m_textChanged =
        QObject::connect(&m_box, &QLineEdit::textChanged, context, [this] { OnTextChanged(); });
    m_clicked =
        QObject::connect(&m_showAll, &QAbstractButton::clicked, context, [this] { ShowAll(); });
}

// Both lambdas capture this object, while the box, the button and the context may outlive it.
ResultSearch::~ResultSearch() {
    QObject::disconnect(m_textChanged);
    QObject::disconnect(m_clicked);
}

void ResultSearch::OnTextChanged() {
    if (m_box.text().isEmpty()) {
        ShowAll();
        return;
    }
    Apply();
}

// The columns are checked anew at each change of text, so one hidden since is left out.
void ResultSearch::Apply() {
    CVxView* view = m_list != nullptr ? m_list->GetView() : nullptr;
    if (view == nullptr) {
        return;
    }
    std::vector<std::string> keys;
    std::vector<std::string> values;
    CRMListCtrl* list = m_list;
    RunResultTabs::SearchFilter(
        RunResultTabs::ColumnKeys(*view),
        [list](const std::string& key) { return list->IsColumnShown(key); },
        m_box.GetWindowTextUtf8(), keys, values);
    // The previous text's filter goes first, so the new one replaces it.
    m_list->ClearFilter();
    m_list->SetFilter(keys, values, 1, true);
    m_list->SelectAll(false);
    m_showAll.setEnabled(true);
}

void ResultSearch::ShowAll() {
    if (m_list != nullptr) {
        m_list->ClearFilter();
        m_list->SelectAll(false);
        m_list->viewport()->update();
    }
    Reset();
}

void ResultSearch::Reset() {
    if (!m_box.text().isEmpty()) {
        // Clearing the box would otherwise signal OnTextChanged, which calls ShowAll and would
        // touch the list that Reset must leave alone.
        const QSignalBlocker blocker(&m_box);
        m_box.clear();
    }
    m_showAll.setEnabled(false);
}
