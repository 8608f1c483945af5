#pragma once

#include "core/panel/ToolInputRules.h"
#include "core/prefs/BodyStyleSettings.h"
#include "gui/style/ThemedView.h"

namespace kestrine {

// A tool call's input as labelled values, key by key in code-point order: code-like values verbatim
// in a selectable box (at most 300 points high), prose rendered as Markdown in the user's body font
// and colour (at most 400 points high). Rebuilt whenever the appearance settings change.
class ToolInputView : public ThemedView {
    Q_OBJECT

public:
    explicit ToolInputView(ToolInput toolInput, BodyStyleSettings& bodyStyle = BodyStyleSettings::shared(),
                           QWidget* parent = nullptr);
    ~ToolInputView() override;

    static constexpr int kCodeMaxHeight = 300;
    static constexpr int kProseMaxHeight = 400;

private:
    void rebuild() override;
    QWidget* codeBox(const QString& value);
    QWidget* proseBox(const std::string& value);

    ToolInput toolInput_;
    BodyStyleSettings& bodyStyle_;
    int subscription_;
};

}  // namespace kestrine
