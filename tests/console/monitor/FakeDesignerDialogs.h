/*
 * Stands in for the designer dialogs in a test: constructing the object installs it in
 * IDesignerDialogs, and each dialog call then adds a line to calls and returns the scripted answer
 * or newControlKind at once. A test sets the script before the call and reads the notes after it.
 * EditTheme also keeps the addresses it was given, which this object does not own.
 */
#pragma once

#include "console/monitor/DesignerDialogs.h"

#include <string>
#include <vector>

// Designer dialogs that answer as scripted and note each call, installed while the object lives.
class FakeDesignerDialogs : public IDesignerDialogs {
public:
    FakeDesignerDialogs() { IDesignerDialogs::Install(this); }
    // Leaves no dialogs installed, not even ones installed before this object, so two of these
    // must not overlap.
    ~FakeDesignerDialogs() override { IDesignerDialogs::Install(nullptr); }
    FakeDesignerDialogs(const FakeDesignerDialogs&) = delete;
    FakeDesignerDialogs& operator=(const FakeDesignerDialogs&) = delete;

    bool ShowProperties(CResultControl& /*control*/, PageList& pages, CRMComm* /*comm*/,
                        QWidget* /*parent*/, bool withPositionPage) override {
        // Two pages with a position page are noted as "ShowProperties 2 with position".
        calls.push_back("ShowProperties " + std::to_string(pages.size()) +
                        (withPositionPage ? " with position" : ""));
        return answer;
    }
    int ChooseNewControl(QWidget* /*parent*/) override {
        calls.push_back("ChooseNewControl");
        return newControlKind;
    }
    bool EditPane(CResultPane& /*pane*/, QWidget* /*parent*/) override {
        calls.push_back("EditPane");
        return answer;
    }
    bool EditBackground(CTheme& /*theme*/, CResultBackground& /*background*/,
                        QWidget* /*parent*/) override {
        calls.push_back("EditBackground");
        return answer;
    }
    bool EditTheme(CTheme& theme, CMonitorCatalog* catalog, QWidget* parent) override {
        calls.push_back("EditTheme");
        editedTheme = &theme;
        editedCatalog = catalog;
        editParent = parent;
        return answer;
    }

    bool answer = true;
    int newControlKind = 0;
    std::vector<std::string> calls;
    CTheme* editedTheme = nullptr;
    CMonitorCatalog* editedCatalog = nullptr;
    QWidget* editParent = nullptr;
};
