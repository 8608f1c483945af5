/*
 * Sets up a frameless scroll area around a page whose column starts out with just the footer and a
 * stretch. Subclasses then fill it from the top through addSection().
 */
#include "gui/settings/SettingsTab.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/settings/VersionFooter.h"
#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {

SettingsTab::SettingsTab(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ThinScrollBarStyle::apply(verticalScrollBar());
    auto* page = new QWidget;
    page->setObjectName("tabPage");
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(16);
    column_->addWidget(new VersionFooter);
    column_->addStretch(1);
    setWidget(page);
}

void SettingsTab::addSection(QWidget* section) {
    // The footer and the stretch are the last two items, so count() - 2 is the place just above
    // the footer. The first card goes in at 2 - 2 = 0 and the second at 3 - 2 = 1, which keeps
    // cards in call order.
    column_->insertWidget(column_->count() - 2, section);
}

}  // namespace kestrine
