/*
 * Wraps a single send field without margins of its own, handing it the callback and the working
 * directory; it keeps neither itself.
 */
#include "gui/panel/FollowUpActionView.h"

#include <QVBoxLayout>

#include "gui/panel/SendTextField.h"

namespace kestrine {

FollowUpActionView::FollowUpActionView(std::function<void(const std::string&)> onSend, std::string cwd,
                                       QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SendTextField("Type your follow-up...", std::move(onSend), std::move(cwd)));
}

}  // namespace kestrine
