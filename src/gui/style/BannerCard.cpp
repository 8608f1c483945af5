/*
 * Builds a tinted box with a title row and leaves body_ open for subclasses to add rows beneath
 * it.
 */
#include "gui/style/BannerCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

BannerCard::BannerCard(const std::string& symbolName, NamedColor color, double tint, const QString& headline,
                       QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 6, 12, 0);
    auto* box = new RoundedBox(8);
    // Captured by value, because the box keeps this function after the constructor's parameters
    // are gone.
    box->setFill([color, tint] { return Theme::color(color, tint); });
    outer->addWidget(box);

    body_ = new QVBoxLayout(box);
    body_->setContentsMargins(10, 10, 10, 10);
    body_->setSpacing(6);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(new SymbolLabel(symbolName, TextStyle::subheadline, color));
    headline_ = new StyledLabel(headline, TextStyle::subheadline, QFont::DemiBold, std::nullopt);
    title->addWidget(headline_);
    // Takes up the spare width, keeping symbol and headline together at the leading edge.
    title->addStretch(1);
    // The labels get their parent widget here, when the row joins the box's layout.
    body_->addLayout(title);
}

}  // namespace kestrine
