#pragma once

#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsTab.h"

class QCheckBox;
class QComboBox;

namespace kestrine {

// The sound of a new request, muting, tool-error notifications and desktop banners.
class NotificationsSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    explicit NotificationsSettingsTab(SettingsContext& context, QWidget* parent = nullptr);

private:
    QWidget* soundSection();
    QWidget* muteSection();
    QWidget* toolErrorsSection();
    QWidget* desktopNotificationsSection();

    SettingsContext& context_;
};

}  // namespace kestrine
