#pragma once

#include <functional>

#include "core/update/UpdateSource.h"
#include "gui/style/BannerCard.h"

class QProgressBar;
class QPushButton;

namespace kestrine {

class AppDefaults;
class RequestStore;
class StyledLabel;
class UpdateInstaller;

// The offer of a newer release at the top of the panel: install it now (where this copy may replace
// itself; otherwise open the download page), or dismiss this build for good.
class UpdateBannerView : public BannerCard {
    Q_OBJECT

public:
    using OpenAddress = std::function<void(const std::string& address)>;

    UpdateBannerView(UpdateSource::UpdateInfo update, RequestStore& store, UpdateInstaller& installer,
                     OpenAddress openAddress, QWidget* parent = nullptr);
    ~UpdateBannerView() override;

    const UpdateSource::UpdateInfo& update() const { return update_; }
    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QString errorText() const;

private:
    void pressUpdate();
    void refresh();

    UpdateSource::UpdateInfo update_;
    RequestStore& store_;
    UpdateInstaller& installer_;
    OpenAddress openAddress_;
    int subscription_;
    QPushButton* updateButton_;
    QProgressBar* progress_;
    QPushButton* dismiss_;
    StyledLabel* error_;
};

}  // namespace kestrine
