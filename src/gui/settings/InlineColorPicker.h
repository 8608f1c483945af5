#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/util/Color.h"

class QLineEdit;

namespace kestrine {

class RoundedBox;
class StyledLabel;

// A one-line colour chooser: the current colour (or "Auto" while none is chosen), fourteen preset
// swatches, a hexadecimal entry behind the "#" button, and "Reset".
class InlineColorPicker : public QWidget {
    Q_OBJECT

public:
    struct Binding {
        std::function<Color()> color;
        std::function<bool()> isCustom;
        std::function<void(const Color&)> onSelect;
        std::function<void()> onReset;
    };

    InlineColorPicker(const QString& label, Binding binding, QWidget* parent = nullptr);

    // The preset colours, in the order of their swatches.
    static const std::vector<Color>& presets();

    // Shows the bound colour again after it changed.
    void refresh();
    bool showsAuto() const;
    QLineEdit* hexField() const { return hexField_; }
    // The "#" button.
    void toggleHex();

private:
    void submitHex();

    Binding binding_;
    RoundedBox* box_;
    StyledLabel* autoLabel_;
    QWidget* hexRow_;
    QLineEdit* hexField_;
};

}  // namespace kestrine
