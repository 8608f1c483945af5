#include "gui/style/SheetCard.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/style/DividerLine.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

SheetCard::SheetCard(QWidget* parent) : RoundedBox(12, parent), column_(new QVBoxLayout(this)) {
    // Opaque rather than translucent: it reads the same over any panel content and on any desktop.
    setFill([] { return QGuiApplication::palette().color(QPalette::Window); });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.3 * 255)));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    setGraphicsEffect(shadow);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void SheetCard::addHeader(QWidget* symbol, const QString& title, QWidget* subtitle, int spacing) {
    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 24, 20, 16);
    header->setSpacing(spacing);
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    header->addWidget(new StyledLabel(title, TextStyle::title, QFont::Bold, std::nullopt), 0, Qt::AlignHCenter);
    if (subtitle)
        header->addWidget(subtitle, 0, Qt::AlignHCenter);
    column_->addLayout(header);
    column_->addWidget(new DividerLine(Qt::Horizontal));
}

QPushButton* SheetCard::prominentButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(Theme::font(TextStyle::body, QFont::DemiBold));
    OrangeProminentButtonStyle::apply(button);
    button->setMinimumHeight(button->sizeHint().height() + 16);
    return button;
}

}  // namespace kestrine
