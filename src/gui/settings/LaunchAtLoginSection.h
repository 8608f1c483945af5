#pragma once

#include <filesystem>

#include "gui/settings/SettingsSectionCard.h"

class QCheckBox;

namespace kestrine {

class StyledLabel;

// Starting Kestrine with the desktop session, through an entry in the user's autostart folder. A
// change that fails puts the switch back and says why under it.
class LaunchAtLoginSection : public SettingsSectionCard {
    Q_OBJECT

public:
    explicit LaunchAtLoginSection(std::filesystem::path program, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }

private:
    void changed(bool on);

    std::filesystem::path program_;
    QCheckBox* toggle_;
    StyledLabel* error_;
    bool reverting_ = false;
};

}  // namespace kestrine
