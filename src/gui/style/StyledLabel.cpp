#include "gui/style/StyledLabel.h"

#include <QEvent>

#include "gui/style/Theme.h"

namespace kestrine {

StyledLabel::StyledLabel(const QString& text, TextStyle style, QFont::Weight weight,
                         std::optional<NamedColor> color, QWidget* parent)
    : QLabel(parent), color_(color) {
    setTextFormat(Qt::PlainText);
    // Drawn in its own colour wherever it sits: inside a button a label would otherwise take the
    // button's text role and its full text colour.
    setForegroundRole(QPalette::WindowText);
    setText(text);
    setFont(Theme::font(style, weight));
    applyColor();
}

bool StyledLabel::event(QEvent* event) {
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColor();
    return handled;
}

void StyledLabel::setNamedColor(std::optional<NamedColor> color) {
    color_ = color;
    applyColor();
}

void StyledLabel::applyColor() {
    if (!color_)
        return;
    const QColor wanted = Theme::color(*color_);
    if (palette().color(QPalette::WindowText) == wanted)
        return;  // our own change comes back as an event
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    setPalette(own);
}

}  // namespace kestrine
