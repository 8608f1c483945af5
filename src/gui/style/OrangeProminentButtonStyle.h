#pragma once

#include <QProxyStyle>

class QPushButton;

namespace kestrine {

// The primary button of a form: white medium text on a filled orange rounded rectangle, lighter
// while pressed, at half opacity while disabled.
class OrangeProminentButtonStyle : public QProxyStyle {
    Q_OBJECT

public:
    OrangeProminentButtonStyle();

    // Gives `button` this look; the style lives as long as the button.
    static void apply(QPushButton* button);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    static constexpr double kPressedOpacity = 0.7;
    static constexpr double kDisabledOpacity = 0.5;
};

}  // namespace kestrine
