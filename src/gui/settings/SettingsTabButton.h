#pragma once

#include <QAbstractButton>
#include <string>

namespace kestrine {

class StyledLabel;
class SymbolLabel;

// One item of the settings window's tab bar: a symbol over a caption, on an accent tint while it is
// the selected tab.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT

public:
    SettingsTabButton(const QString& title, const std::string& symbol, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    bool selected_ = false;
};

}  // namespace kestrine
