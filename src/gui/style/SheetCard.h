#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace kestrine {

class RoundedBox;

// An opaque card with a soft shadow, laid over the panel: the first-run card, What's New. Its
// content stands in one column, edge to edge: a centred header above a rule, then what the card
// adds, usually ending in a wide prominent button.
//
// The widget is the card and the margin its shadow falls into: a shadow drawn outside a widget's own
// rectangle is cut off at its parent's edge, which is the card's own edge wherever a view wraps it.
class SheetCard : public QWidget {
    Q_OBJECT

public:
    // `width` is the card's own; the shadow's margin comes on top of it.
    explicit SheetCard(int width, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }

    // The header: `symbol`, the title, and `subtitle` under it when there is one, centred, `spacing`
    // apart, with the rule below them.
    void addHeader(QWidget* symbol, const QString& title, QWidget* subtitle, int spacing);

    // The card's main action: the orange button, as wide as the card allows and taller than a plain one.
    static QPushButton* prominentButton(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoundedBox* face_;
    QVBoxLayout* column_;
};

}  // namespace kestrine
