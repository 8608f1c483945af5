#pragma once

#include <QWidget>

namespace kestrine {

// A dimming layer over the whole panel with one card centred on it. It takes every click meant for
// the panel underneath while it shows.
class PanelOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDimOpacity = 0.3;

    PanelOverlay(QWidget* card, QWidget* panel);

    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* card_;
};

}  // namespace kestrine
