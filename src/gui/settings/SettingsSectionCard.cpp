/*
 * Lays out a rounded card with a header row on top and an inner column, content_, below it. The
 * helper methods append to that column in the order they are called, as do callers that use
 * content() directly. The widgets and layouts belong to the card through Qt's parent chain.
 */
#include "gui/settings/SettingsSectionCard.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

SettingsSectionCard::SettingsSectionCard(const QString& title, const std::string& icon, NamedColor iconColor,
                                         QWidget* parent)
    : RoundedBox(10, parent) {
    setObjectName("section");
    setAccessibleName(title);
    // Given as a function, not a colour, so each call reads the application's palette as it is
    // then.
    setFill([] {
        QColor window = QGuiApplication::palette().color(QPalette::Window);
        window.setAlphaF(0.95);
        return window;
    });
    setOutline([] { return Theme::color(NamedColor::secondary, 0.25); });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // The alpha is cut to a whole number: 0.05 * 255 = 12.75 gives 12 of 255.
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.05 * 255)));
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolLabel(icon, TextStyle::body, iconColor));
    auto* headline = new StyledLabel(title, TextStyle::headline, QFont::DemiBold, std::nullopt);
    headline->setObjectName("sectionTitle");
    header->addWidget(headline);
    header->addStretch(1);
    column->addLayout(header);
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    column->addLayout(content_);
}

// Appends at the current end, so it has to be called before the rows are added if the text is to
// stand right under the headline.
void SettingsSectionCard::addDescription(const QString& text) {
    auto* label = new StyledLabel(text, TextStyle::callout, QFont::Normal, NamedColor::secondary);
    label->setWordWrap(true);
    content_->addWidget(label);
}

void SettingsSectionCard::addLeftAligned(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(widget);
    // The stretch takes the width left over, which keeps the control from being pulled across the
    // whole card.
    row->addStretch(1);
    content_->addLayout(row);
}

StyledLabel* SettingsSectionCard::addMessage(NamedColor color, const QString& objectName) {
    auto* label = new StyledLabel(QString(), TextStyle::callout, QFont::Normal, color);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Hidden before it joins the layout, so an empty message takes up neither a line nor the
    // spacing around it. The caller keeps the returned pointer to fill and show the label; the
    // card still owns it.
    label->hide();
    content_->addWidget(label);
    return label;
}

}  // namespace kestrine
