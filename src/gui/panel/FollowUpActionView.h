#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace kestrine {

// The follow-up field under a finished task; what it sends is typed at the prompt of the agent
// working in `cwd`.
class FollowUpActionView : public QWidget {
    Q_OBJECT

public:
    FollowUpActionView(std::function<void(const std::string&)> onSend, std::string cwd,
                       QWidget* parent = nullptr);
};

}  // namespace kestrine
