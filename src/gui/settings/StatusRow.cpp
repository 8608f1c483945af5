/*
 * Shows a two-state line made of a symbol and a text. The constructor builds both symbols and the
 * label, and setOn() then switches all three together, so symbol and text agree.
 */
#include "gui/settings/StatusRow.h"

#include <QHBoxLayout>

#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"

namespace kestrine {

StatusRow::StatusRow(QString onText, QString offText, QWidget* parent)
    : QWidget(parent), onText_(std::move(onText)), offText_(std::move(offText)) {
    setObjectName("statusRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Both symbols exist and one shows: a symbol label keeps its colour for life.
    onIcon_ = new SymbolLabel("checkmark.circle.fill", TextStyle::body, NamedColor::green);
    offIcon_ = new SymbolLabel("xmark.circle", TextStyle::body, NamedColor::red);
    label_ = new StyledLabel(QString(), TextStyle::body, QFont::Medium, std::nullopt);
    row->addWidget(onIcon_);
    row->addWidget(offIcon_);
    row->addWidget(label_);
    row->addStretch(1);
    // Starts in the off state, which also gives the label its first text. It has to follow the
    // addWidget() calls: before them the symbols have no parent, and making one visible would open
    // it as a window of its own.
    setOn(false);
}

void StatusRow::setOn(bool on) {
    onIcon_->setVisible(on);
    offIcon_->setVisible(!on);
    label_->setText(on ? onText_ : offText_);
}

QString StatusRow::text() const {
    return label_->text();
}

}  // namespace kestrine
