#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace kestrine {

// The frame every settings tab shares: a vertically scrolling column of section cards, 16 points
// apart, ending with the version footer. A tab is made when it is shown and thrown away when another
// is selected, so whatever it shows is read afresh each time.
class SettingsTab : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsTab(QWidget* parent = nullptr);

protected:
    // Adds a card (or any row) above the footer.
    void addSection(QWidget* section);

private:
    QVBoxLayout* column_;
};

}  // namespace kestrine
