#include "gui/style/SheetCard.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/style/DividerLine.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

namespace {

constexpr qreal kRadius = 12;
// The shadow: how far below the card it falls, how far it fades out, and its darkness under the card.
constexpr int kShadowOffset = 8;
constexpr int kShadowBlur = 24;  // half of it inside the card's outline, half outside
constexpr double kShadowOpacity = 0.3;
constexpr int kShadowLayers = 12;

}  // namespace

SheetCard::SheetCard(int width, QWidget* parent)
    : QWidget(parent), face_(new RoundedBox(kRadius)), column_(new QVBoxLayout(face_)) {
    auto* outer = new QVBoxLayout(this);
    constexpr int reach = kShadowBlur / 2;
    outer->setContentsMargins(reach, reach - kShadowOffset, reach, reach + kShadowOffset);
    outer->addWidget(face_);
    face_->setFixedWidth(width);
    // Opaque rather than translucent: it reads the same over any panel content and on any desktop.
    face_->setFill([] { return QGuiApplication::palette().color(QPalette::Window); });
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void SheetCard::paintEvent(QPaintEvent*) {
    // Rounded layers of faint black, from a little inside the card's outline to the end of the blur,
    // add up to a shadow that follows the corners: half as dark at the card's edge, fading out
    // along an S-curve as a blurred shadow does.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(face_->geometry()).translated(0, kShadowOffset);
    const double layerOpacity = 1 - std::pow(1 - kShadowOpacity, 1.0 / kShadowLayers);
    const QColor layer(0, 0, 0, static_cast<int>(std::lround(layerOpacity * 255)));
    for (int i = 0; i < kShadowLayers; ++i) {
        const qreal t = (i + 0.5) / kShadowLayers;
        const qreal spread = kShadowBlur * (t * t * (3 - 2 * t) - 0.5);
        const QRectF outline = card.adjusted(-spread, -spread, spread, spread);
        painter.fillPath(RoundedBox::continuousRoundedRect(outline, std::max<qreal>(kRadius + spread, 0)),
                         layer);
    }
}

void SheetCard::addHeader(QWidget* symbol, const QString& title, QWidget* subtitle, int spacing) {
    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 24, 20, 16);
    header->setSpacing(spacing);
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    header->addWidget(new StyledLabel(title, TextStyle::title, QFont::Bold, std::nullopt), 0,
                      Qt::AlignHCenter);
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
