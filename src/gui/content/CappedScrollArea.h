#pragma once

#include <QScrollArea>

namespace kestrine {

// A vertically scrolling area as tall as its content up to a cap, then scrolling with its
// indicator shown. The content takes the full width.
class CappedScrollArea : public QScrollArea {
    Q_OBJECT

public:
    CappedScrollArea(QWidget* content, int maxHeight, QWidget* parent = nullptr);

    int maxContentHeight() const { return maxHeight_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int maxHeight_;
};

}  // namespace kestrine
