/*
 * Keeps the whole text apart from the shown one and cuts the shown one again on each resize,
 * always starting from the whole text, so widening the label brings words back.
 */
#include "gui/panel/ElidedLabel.h"

#include <QFontMetrics>

namespace kestrine {
namespace {

// One line: every line break becomes a space.
QString oneLine(QString text) {
    // Each character is replaced singly, so "a\r\nb" ends up with two spaces.
    text.replace(QChar('\n'), QChar(' '));
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar(0x2028), QChar(' '));
    text.replace(QChar(0x2029), QChar(' '));
    return text;
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, TextStyle style, QFont::Weight weight,
                         std::optional<NamedColor> color, QWidget* parent)
    : StyledLabel(QString(), style, weight, color, parent), fullText_(oneLine(text)) {
    // Ignored lets a layout make the label narrower than its size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Texts of up to 40 characters get no tool tip.
    setToolTip(fullText_.size() > 40 ? fullText_ : QString());
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(fullText_), fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    StyledLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(width(), 1)));
}

}  // namespace kestrine
