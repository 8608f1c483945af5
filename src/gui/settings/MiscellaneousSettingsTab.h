/*
 * Declares the tab that shows whether the status line is installed and offers the opposite action.
 */
#pragma once

#include "core/util/Status.h"
#include "gui/settings/SettingsTab.h"

class QPushButton;

namespace kestrine {

class StatusRow;
class StyledLabel;

// Kestrine's status line in Claude Code.
class MiscellaneousSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    explicit MiscellaneousSettingsTab(QWidget* parent = nullptr);

private:
    void pressButton();
    void outcome(const Status& result, bool installedAfter);
    void showState();

    // The state last known here; a failed action leaves it alone.
    bool installed_;
    StatusRow* status_;
    QPushButton* remove_;
    QPushButton* install_;
    StyledLabel* error_;
};

}  // namespace kestrine
