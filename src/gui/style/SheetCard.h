#pragma once

#include "gui/style/RoundedBox.h"

class QPushButton;
class QVBoxLayout;

namespace kestrine {

// An opaque card with a soft shadow, laid over the panel: the first-run card, What's New. Its
// content stands in one column, edge to edge: a centred header above a rule, then what the card
// adds, usually ending in a wide prominent button.
class SheetCard : public RoundedBox {
    Q_OBJECT

public:
    explicit SheetCard(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }

    // The header: `symbol`, the title, and `subtitle` under it when there is one, centred, `spacing`
    // apart, with the rule below them.
    void addHeader(QWidget* symbol, const QString& title, QWidget* subtitle, int spacing);

    // The card's main action: the orange button, as wide as the card allows and taller than a plain one.
    static QPushButton* prominentButton(const QString& text);

private:
    QVBoxLayout* column_;
};

}  // namespace kestrine
