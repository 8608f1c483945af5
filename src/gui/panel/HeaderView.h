#pragma once

#include <QWidget>
#include <functional>

namespace kestrine {

class RequestStore;
class StyledLabel;
class SymbolButton;

// The bar at the top of the panel: the bell, the product name, the number of pending entries, and the
// settings and close buttons.
class HeaderView : public QWidget {
    Q_OBJECT

public:
    HeaderView(RequestStore& store, std::function<void()> showSettings, QWidget* parent = nullptr);
    ~HeaderView() override;

    // Absent while nothing is pending.
    QString badgeText() const;

private:
    void refresh();

    RequestStore& store_;
    int subscription_;
    StyledLabel* badge_;
};

}  // namespace kestrine
