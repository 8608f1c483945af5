#pragma once

#include <functional>

#include "gui/style/RoundedBox.h"

namespace kestrine {

// A rounded box that answers a click anywhere on it, with a pointing hand over it: option rows of
// questions and plans.
class ClickableBox : public RoundedBox {
    Q_OBJECT

public:
    ClickableBox(qreal radius, std::function<void()> onClick, QWidget* parent = nullptr);

    void click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

}  // namespace kestrine
