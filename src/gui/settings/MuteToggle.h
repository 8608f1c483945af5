#pragma once

#include <QCheckBox>

namespace kestrine {

class RequestStore;

// "Muted", bound to the store's own flag: it follows a change made from the tray menu as well.
class MuteToggle : public QCheckBox {
    Q_OBJECT

public:
    explicit MuteToggle(RequestStore& store, QWidget* parent = nullptr);
    ~MuteToggle() override;

private:
    RequestStore& store_;
    int subscription_;
};

}  // namespace kestrine
