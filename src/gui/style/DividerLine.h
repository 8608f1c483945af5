#pragma once

#include <QWidget>

namespace kestrine {

// The thin rule between blocks and table cells, in the theme's separator colour.
class DividerLine : public QWidget {
    Q_OBJECT

public:
    explicit DividerLine(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

}  // namespace kestrine
