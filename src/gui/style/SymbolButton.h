#pragma once

#include <QToolButton>
#include <optional>
#include <string>

#include "core/prefs/TextStyle.h"
#include "gui/style/NamedColor.h"

namespace kestrine {

// A plain button that is just a symbol in a named colour: no bevel, no focus stop, a pointing hand.
class SymbolButton : public QToolButton {
    Q_OBJECT

public:
    SymbolButton(std::string symbolName, TextStyle size, NamedColor color, QWidget* parent = nullptr);

    const std::string& symbolName() const { return symbolName_; }

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();

    std::string symbolName_;
    NamedColor color_;
};

}  // namespace kestrine
