#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace kestrine {

// The follow-up field under a finished task.
class FollowUpActionView : public QWidget {
    Q_OBJECT

public:
    explicit FollowUpActionView(std::function<void(const std::string&)> onSend, QWidget* parent = nullptr);
};

}  // namespace kestrine
