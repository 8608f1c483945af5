#pragma once

#include <QLabel>
#include <optional>

#include "core/prefs/TextStyle.h"
#include "gui/style/NamedColor.h"

namespace kestrine {

// A one-style label in a text style and, optionally, a named colour that follows the appearance.
// Always plain text: whatever it shows is never read as markup.
class StyledLabel : public QLabel {
    Q_OBJECT

public:
    StyledLabel(const QString& text, TextStyle style, QFont::Weight weight, std::optional<NamedColor> color,
                QWidget* parent = nullptr);

    std::optional<NamedColor> namedColor() const { return color_; }
    void setNamedColor(std::optional<NamedColor> color);

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();

    std::optional<NamedColor> color_;
};

}  // namespace kestrine
