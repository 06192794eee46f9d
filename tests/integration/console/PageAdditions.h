#pragma once

#include <QObject>

// Counts the administration pages as they are put into a frame library window: every page the
// main module makes is handed to its window once, so each addition is one page made. It watches
// the whole application while it lives. User interface thread.
class PageAdditions : public QObject {
public:
    PageAdditions();
    ~PageAdditions() override;

    int Registration() const { return m_registration; }
    int Result() const { return m_result; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_registration = 0;
    int m_result = 0;
};
