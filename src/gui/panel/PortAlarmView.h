#pragma once

#include "core/util/PortHolder.h"
#include "gui/style/BannerCard.h"

class QLabel;

namespace kestrine {

// The card at the top of the panel while another user's program listens on the hook port: whose it
// is, where, and what to do. It stays for the whole run: nothing here can end it.
class PortAlarmView : public BannerCard {
    Q_OBJECT

public:
    explicit PortAlarmView(const PortHolder& holder, QWidget* parent = nullptr);

    QString headline() const;
    QString explanation() const;

private:
    QLabel* explanation_;
};

}  // namespace kestrine
