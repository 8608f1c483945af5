/*
 * Builds a row of tab buttons with one settings page below it. A click goes to selectTab(), which
 * lights the matching button, retires the old page and puts a new one from makeTab() in its place.
 * The buttons, selectTab() and makeTab() share one index, the position in the list from tabs().
 */
#include "gui/settings/SettingsContainerView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/settings/AppearanceSettingsTab.h"
#include "gui/settings/GeneralSettingsTab.h"
#include "gui/settings/MiscellaneousSettingsTab.h"
#include "gui/settings/NotificationsSettingsTab.h"
#include "gui/settings/SettingsTabButton.h"
#include "gui/style/DividerLine.h"

namespace kestrine {

// The position in this list is the tab's index, so an entry added or moved here needs the cases of
// makeTab() changed with it.
const std::vector<SettingsContainerView::Tab>& SettingsContainerView::tabs() {
    static const std::vector<Tab> list = {
        {"General", "gearshape"},
        {"Notifications", "bell"},
        {"Appearance", "paintbrush"},
        {"Miscellaneous", "ellipsis.circle"},
    };
    return list;
}

SettingsContainerView::SettingsContainerView(SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 4);
    bar->setSpacing(2);
    for (std::size_t i = 0; i < tabs().size(); ++i) {
        auto* button = new SettingsTabButton(tabs()[i].title, tabs()[i].symbol);
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectTab(static_cast<int>(i)); });
        bar->addWidget(button, 1);
        buttons_.push_back(button);
    }
    column_->addLayout(bar);
    column_->addWidget(new DividerLine(Qt::Horizontal));
    // Comes last because the page is appended to the column and has to land under the bar and the
    // divider.
    selectTab(0);
}

void SettingsContainerView::selectTab(int index) {
    if (index == selectedTab_ && current_)
        return;
    selectedTab_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setSelected(static_cast<int>(i) == index);
    if (current_) {
        // The old tab may be inside one of its own handlers; it goes once that returns.
        current_->hide();
        current_->deleteLater();
    }
    // The new page has no parent until the layout adopts it on the next line. An index with no
    // case of its own gives the General page: selectTab(7) would show it with no button lit.
    current_ = makeTab(index);
    column_->addWidget(current_, 1);
}

QWidget* SettingsContainerView::makeTab(int index) {
    switch (index) {
        case 1:
            return new NotificationsSettingsTab(context_);
        case 2:
            return new AppearanceSettingsTab(context_.bodyStyle, context_.defaults);
        case 3:
            return new MiscellaneousSettingsTab;
        default:
            return new GeneralSettingsTab(context_);
    }
}

}  // namespace kestrine
