#pragma once

#include <string>

#include "core/prefs/TextStyle.h"
#include "gui/style/RoundedBox.h"

namespace kestrine {

class BodyStyleSettings;
class MarkdownText;

// Agent-written Markdown in the user's body font and colour, on the body background, in a rounded
// box. Rebuilt when the user changes the body style.
class BodyTextBox : public RoundedBox {
    Q_OBJECT

public:
    BodyTextBox(std::string markdown, TextStyle style, qreal radius, int padding,
                BodyStyleSettings& bodyStyle, QWidget* parent = nullptr);
    ~BodyTextBox() override;

    MarkdownText* text() const { return text_; }

private:
    void rebuild();

    std::string markdown_;
    TextStyle style_;
    BodyStyleSettings& bodyStyle_;
    int subscription_;
    MarkdownText* text_ = nullptr;
};

}  // namespace kestrine
