#pragma once

#include <QScrollArea>

namespace kestrine {

// The scrolling column of a detail: full width, no frame, the vertical scroll bar shown when the
// content is taller than the panel.
class DetailScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit DetailScrollArea(QWidget* content, QWidget* parent = nullptr);
};

}  // namespace kestrine
