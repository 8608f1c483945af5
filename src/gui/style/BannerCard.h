#pragma once

#include <QWidget>
#include <string>

#include "gui/style/NamedColor.h"

class QVBoxLayout;

namespace kestrine {

class StyledLabel;

// A card across the top of the panel: a tinted rounded box whose first line is a symbol and a bold
// headline in the card's colour. What the card says beyond its headline goes into `body()`.
class BannerCard : public QWidget {
    Q_OBJECT

public:
    BannerCard(const std::string& symbolName, NamedColor color, double tint, const QString& headline,
               QWidget* parent = nullptr);

protected:
    QVBoxLayout* body() const { return body_; }
    StyledLabel* headlineLabel() const { return headline_; }

private:
    QVBoxLayout* body_;
    StyledLabel* headline_;
};

}  // namespace kestrine
