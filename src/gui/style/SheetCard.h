#pragma once

#include "gui/style/RoundedBox.h"

namespace kestrine {

// An opaque card with a soft shadow, laid over the panel: the first-run card, What's New.
class SheetCard : public RoundedBox {
    Q_OBJECT

public:
    explicit SheetCard(QWidget* parent = nullptr);
};

}  // namespace kestrine
