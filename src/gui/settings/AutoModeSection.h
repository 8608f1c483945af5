#pragma once

#include "gui/settings/SettingsSectionCard.h"

class QCheckBox;

namespace kestrine {

class StatusRow;
class StyledLabel;

// Claude Code's own auto mode, switched in its settings file. A change that fails puts the switch
// back, without trying the opposite change, and leaves the reason on show.
class AutoModeSection : public SettingsSectionCard {
    Q_OBJECT

public:
    explicit AutoModeSection(QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }

private:
    void changed(bool enabled);

    StatusRow* status_;
    QCheckBox* toggle_;
    StyledLabel* error_;
    bool reverting_ = false;
};

}  // namespace kestrine
