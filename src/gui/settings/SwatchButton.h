#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace kestrine {

// A 16-point square of one colour that picks it when pressed.
class SwatchButton : public QAbstractButton {
    Q_OBJECT

public:
    SwatchButton(QColor color, std::function<void()> action, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace kestrine
