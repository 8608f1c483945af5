/*
 * Builds a sidebar row out of a horizontal line holding the symbol, a column with title above
 * subtitle, and the age. The labels get object names so that code outside can find them again:
 * SidebarView::refreshAges() looks for a StyledLabel named "age" to renew its text without
 * rebuilding the row.
 */
#include "gui/panel/SidebarRowLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/panel/ElidedLabel.h"
#include "gui/style/SymbolLabel.h"

namespace kestrine {

void SidebarRowLayout::build(QWidget* row, const std::string& symbol, NamedColor tint,
                             const std::string& title, const std::string& subtitle, const std::string& age) {
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    auto* icon = new SymbolLabel(symbol, TextStyle::body, tint);
    icon->setObjectName("icon");
    icon->setFixedWidth(20);
    line->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleLabel =
        new ElidedLabel(QString::fromStdString(title), TextStyle::body, QFont::Medium, std::nullopt);
    titleLabel->setObjectName("title");
    column->addWidget(titleLabel);
    auto* subtitleLabel = new ElidedLabel(QString::fromStdString(subtitle), TextStyle::caption, QFont::Normal,
                                          NamedColor::secondary);
    subtitleLabel->setObjectName("subtitle");
    column->addWidget(subtitleLabel);
    // The column alone has a stretch factor, so it takes the spare width and pushes the age to the
    // right edge.
    line->addLayout(column, 1);
    auto* ageLabel = new StyledLabel(QString::fromStdString(age), TextStyle::caption2, QFont::Normal,
                                     NamedColor::secondary);
    ageLabel->setObjectName("age");
    line->addWidget(ageLabel);
}

}  // namespace kestrine
