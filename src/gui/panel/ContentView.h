#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/panel/PanelKey.h"
#include "core/panel/PanelSelection.h"
#include "core/util/Clock.h"

class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace kestrine {

class BodyStyleSettings;
class HeaderView;
class PanelActions;
class PanelOverlay;
class RequestStore;
class SessionsSectionView;
class SidebarView;
class PortAlarmView;
class UpdateBannerView;
class UpdateInstaller;
class WhatsNew;

// The whole content of the panel: the header, then either the empty state (with the known sessions)
// or the sidebar of requests and notifications beside the detail of the selected one. It follows
// the store and owns the selection; each detail is made afresh for its entry.
class ContentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSidebarWidth = 220;
    static constexpr int kDefaultHeight = 650;
    // How many session rows show before the sessions list scrolls.
    static constexpr int kSessionRowsAlone = 8;
    static constexpr int kSessionRowsBesideEntries = 4;

    ContentView(PanelActions& actions, const Clock& clock, BodyStyleSettings& bodyStyle,
                std::function<void()> showSettings = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    const PanelSelection& selection() const { return selection_; }
    void select(std::optional<SidebarItem> item);
    // The panel appears: the newest entry is selected.
    void contentShown();
    // The panel's keys (outside editable text) go to the detail on show. Gives whether one was used.
    bool handleKey(PanelKey key);

    // Width from the appearance settings (the screen's for a full-screen panel), height the screen's.
    QSize panelSize() const;

    QWidget* detail() const { return detail_; }
    SidebarView* sidebar() const { return sidebar_; }
    SessionsSectionView* sessionsSection() const { return sessions_; }
    HeaderView* header() const { return header_; }
    bool showsEmptyState() const;
    // The first-run card over the panel, while it shows.
    PanelOverlay* setupOverlay() const { return setupOverlay_; }
    // Where the What's New sheet finds its releases; without it no sheet opens.
    void setWhatsNew(WhatsNew* whatsNew) { whatsNew_ = whatsNew; }
    // What the update banner installs with, and how it opens the download page where this copy may
    // not replace itself; without an installer no banner shows.
    void setUpdateInstaller(UpdateInstaller* installer, std::function<void(const std::string&)> openAddress);
    UpdateBannerView* updateBanner() const { return banner_; }
    // The card about another user's program on the hook port, while there is one.
    PortAlarmView* portAlarm() const { return portAlarm_; }
    // The What's New sheet over the panel, while it shows.
    PanelOverlay* whatsNewOverlay() const { return whatsNewOverlay_; }
    // Where the update banner goes once there is one to show.
    QVBoxLayout* bannerSlot() const { return bannerSlot_; }

private:
    // The hooks work without the welcome card's help: the setup is recorded as done, the card goes.
    void completeSetupElsewhere();
    void dismissSetup();
    void refreshSheets();
    void refreshBanner();
    void refreshPortAlarm();
    void dismissWhatsNew();
    void storeChanged();
    void refreshPages();
    void showDetail();

    PanelActions& actions_;
    RequestStore& store_;
    const Clock& clock_;
    BodyStyleSettings& bodyStyle_;
    PanelSelection selection_;
    PanelLists lists_;
    int subscription_;

    HeaderView* header_;
    QVBoxLayout* bannerSlot_;
    QStackedWidget* pages_;
    QWidget* emptyPage_;
    QWidget* splitPage_;
    QVBoxLayout* emptySessionsSlot_;
    QVBoxLayout* sidebarSessionsSlot_;
    QWidget* sidebarSessionsDivider_;
    SidebarView* sidebar_;
    SessionsSectionView* sessions_;
    QHBoxLayout* detailSlot_;
    QPointer<QWidget> detail_;
    std::optional<SidebarItem> shownItem_;
    // Asked once per panel: a first start that has not been through the welcome card yet.
    bool showSetup_;
    PanelOverlay* setupOverlay_ = nullptr;
    WhatsNew* whatsNew_ = nullptr;
    bool showWhatsNew_ = false;
    bool showFullChangelog_ = false;
    PanelOverlay* whatsNewOverlay_ = nullptr;
    UpdateInstaller* installer_ = nullptr;
    std::function<void(const std::string&)> openAddress_;
    UpdateBannerView* banner_ = nullptr;
    PortAlarmView* portAlarm_ = nullptr;
};

}  // namespace kestrine
