#pragma once

#include "gui/style/StyledLabel.h"

namespace kestrine {

// A one-line label that ends in "…" when its column is narrower than its text, instead of pushing
// the column wider. The whole text stays available as the label's tool tip.
class ElidedLabel : public StyledLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, TextStyle style, QFont::Weight weight, std::optional<NamedColor> color,
                QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

}  // namespace kestrine
