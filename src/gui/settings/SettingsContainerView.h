#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "gui/settings/SettingsContext.h"

class QVBoxLayout;

namespace kestrine {

class SettingsTabButton;

// The tab bar over the selected tab. A tab is built when it is selected and dropped when another one
// is, so coming back to it reads everything afresh.
class SettingsContainerView : public QWidget {
    Q_OBJECT

public:
    struct Tab {
        QString title;
        std::string symbol;
    };
    static const std::vector<Tab>& tabs();

    explicit SettingsContainerView(SettingsContext& context, QWidget* parent = nullptr);

    int selectedTab() const { return selectedTab_; }
    void selectTab(int index);
    QWidget* currentTab() const { return current_; }

private:
    QWidget* makeTab(int index);

    SettingsContext& context_;
    int selectedTab_ = -1;
    std::vector<SettingsTabButton*> buttons_;
    QVBoxLayout* column_;
    QWidget* current_ = nullptr;
};

}  // namespace kestrine
