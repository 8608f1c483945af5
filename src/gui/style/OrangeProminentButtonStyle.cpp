/*
 * Paints a push button entirely by itself and leaves other controls to Fusion. apply() gives a
 * button its own style instance, font and cursor; Qt then asks sizeFromContents() for the room and
 * drawControl() for the painting. The button's state comes from the style option, so nothing is
 * kept between paints.
 */
#include "gui/style/OrangeProminentButtonStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "gui/style/RoundedBox.h"
#include "gui/style/Theme.h"

namespace kestrine {

OrangeProminentButtonStyle::OrangeProminentButtonStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void OrangeProminentButtonStyle::apply(QPushButton* button) {
    auto* style = new OrangeProminentButtonStyle;
    // setStyle() does not take ownership, so it is the button as parent that deletes the style.
    style->setParent(button);
    button->setStyle(style);
    button->setFont(Theme::font(TextStyle::body, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
}

void OrangeProminentButtonStyle::drawControl(ControlElement element, const QStyleOption* option,
                                             QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // The cast gives null for an option of another type, which then goes to Fusion as well.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool enabled = button->state & State_Enabled;
    const bool pressed = button->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Disabling fades fill and label together, while pressing thins only the fill: 0.7 alpha under
    // a label that stays fully white.
    painter->setOpacity(enabled ? 1.0 : kDisabledOpacity);
    painter->fillPath(RoundedBox::continuousRoundedRect(QRectF(button->rect), 6),
                      Theme::color(NamedColor::orange, pressed ? kPressedOpacity : 1.0));
    painter->setPen(Qt::white);
    painter->setFont(widget ? widget->font() : painter->font());
    painter->drawText(button->rect, Qt::AlignCenter, button->text);
    painter->restore();
}

QSize OrangeProminentButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                                   const QSize& size, const QWidget* widget) const {
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The label's own size plus 12 points each side and 6 above and below.
    return {size.width() + 24, size.height() + 12};
}

}  // namespace kestrine
