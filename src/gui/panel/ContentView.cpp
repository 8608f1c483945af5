/*
 * Keeps the panel's pages, detail and cards in step with the request store. A store notification
 * enters at storeChanged, which lets the selection adjust to the new lists and then refreshes
 * pages and detail; select and contentShown lead to the same showDetail. lists_ is the snapshot
 * the selection and the detail are judged against, so it has to be current before refreshPages and
 * showDetail run. The setup card and the What's New sheet take turns through refreshSheets. Views
 * that may be inside their own handler are hidden at once and deleted later.
 */
#include "gui/panel/ContentView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/panel/PanelActions.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/Preferences.h"
#include "core/setup/HookInstaller.h"
#include "core/store/RequestStore.h"
#include "core/update/WhatsNew.h"
#include "gui/panel/EmptyStateView.h"
#include "gui/panel/HeaderView.h"
#include "gui/panel/NotificationDetailView.h"
#include "gui/panel/PanelOverlay.h"
#include "gui/panel/PortAlarmView.h"
#include "gui/panel/RequestDetailView.h"
#include "gui/panel/SessionsSectionView.h"
#include "gui/panel/SidebarView.h"
#include "gui/settings/SetupOverlayView.h"
#include "gui/style/DividerLine.h"
#include "gui/style/StyledLabel.h"
#include "gui/updates/UpdateBannerView.h"
#include "gui/updates/WhatsNewView.h"

namespace kestrine {

namespace {

// Requests, notifications and sessions come into the store only by hooks that carried our token:
// whatever is there shows that the hooks work, however they were written.
bool hooksReachedStore(const RequestStore& store) {
    return !store.pendingRequests().empty() || !store.notifications().empty() || !store.sessions().empty();
}

// Called from the view's own button (a card's, the banner's Dismiss): the view goes once that click
// is over.
template <typename View>
void removeAfterClick(View*& view) {
    if (!view)
        return;
    view->hide();
    view->deleteLater();
    // Cleared through the reference at once, while the object lives on until the event loop
    // deletes it: refreshBanner, refreshSheets and handleKey test these pointers and must already
    // find the view gone.
    view = nullptr;
}

}  // namespace

ContentView::ContentView(PanelActions& actions, const Clock& clock, BodyStyleSettings& bodyStyle,
                         std::function<void()> showSettings, QWidget* parent)
    : QWidget(parent),
      actions_(actions),
      store_(actions.store()),
      clock_(clock),
      bodyStyle_(bodyStyle),
      showSetup_(!store_.defaults().get(prefs::hasCompletedSetup)) {
    // With no field focused the panel itself holds the keyboard, so its keys reach the detail.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HeaderView(store_, std::move(showSettings));
    column->addWidget(header_);
    // Shared by the port alarm and the update banner. Without margins it takes no height while it
    // is empty.
    bannerSlot_ = new QVBoxLayout;
    bannerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bannerSlot_);
    column->addWidget(new DividerLine(Qt::Horizontal));

    pages_ = new QStackedWidget;
    column->addWidget(pages_, 1);

    emptyPage_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyPage_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(0);
    emptyColumn->addWidget(new EmptyStateView, 1);
    emptySessionsSlot_ = new QVBoxLayout;
    emptyColumn->addLayout(emptySessionsSlot_);
    pages_->addWidget(emptyPage_);

    splitPage_ = new QWidget;
    auto* split = new QHBoxLayout(splitPage_);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    auto* sideColumn = new QWidget;
    sideColumn->setFixedWidth(kSidebarWidth);
    auto* side = new QVBoxLayout(sideColumn);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    sidebar_ = new SidebarView(actions_, {[this](const SidebarItem& item) { select(item); },
                                          [this](const SidebarItem& item) {
                                              // Only the item on show clears the detail; for
                                              // another item the selection stays as it is.
                                              if (selection_.selectedItem() == item)
                                                  select(std::nullopt);
                                          }});
    side->addWidget(sidebar_, 1);
    sidebarSessionsDivider_ = new DividerLine(Qt::Horizontal);
    side->addWidget(sidebarSessionsDivider_);
    sidebarSessionsSlot_ = new QVBoxLayout;
    side->addLayout(sidebarSessionsSlot_);
    split->addWidget(sideColumn);
    split->addWidget(new DividerLine(Qt::Vertical));
    detailSlot_ = new QHBoxLayout;
    split->addLayout(detailSlot_, 1);
    pages_->addWidget(splitPage_);

    sessions_ = new SessionsSectionView(store_);

    // From here on the order counts: refreshPages and showDetail use the sidebar, the sessions
    // section, the slots and lists_ without checking them, so all of these have to be in place
    // first.
    lists_ = PanelLists::of(store_);
    subscription_ = store_.subscribe([this] { storeChanged(); });
    // A port holder the store knew of before the subscription brings no notification here, so the
    // first look is taken by hand.
    refreshPortAlarm();
    refreshPages();
    showDetail();

    // With hooks already at work no card is shown, yet showSetup_ stays set; the next
    // contentShown, or a store change that finds entries, then records the setup as done.
    if (showSetup_ && !HookInstaller::isInstalled() && !hooksReachedStore(store_)) {
        setupOverlay_ =
            new PanelOverlay(new SetupOverlayView(store_.defaults(), [this] { dismissSetup(); }), this);
        setupOverlay_->show();
    }
}

// For a setup finished without the card. The card's own callback goes straight to dismissSetup,
// which writes no preference; here the preference is written first.
void ContentView::completeSetupElsewhere() {
    store_.defaults().set(prefs::hasCompletedSetup, true);
    dismissSetup();
}

void ContentView::dismissSetup() {
    showSetup_ = false;
    if (!setupOverlay_)
        return;
    removeAfterClick(setupOverlay_);
    setFocus();
    // setupOverlay_ is null by now, so a What's New sheet held back by the card can open here, and
    // its button then takes the focus from the panel.
    refreshSheets();
}

// No banner is shown without an installer, so an update the store already offers first appears
// through this call. A null installer takes down a banner that is up.
void ContentView::setUpdateInstaller(UpdateInstaller* installer,
                                     std::function<void(const std::string&)> openAddress) {
    installer_ = installer;
    openAddress_ = std::move(openAddress);
    refreshBanner();
}

void ContentView::refreshBanner() {
    const auto& update = store_.availableUpdate();
    // Its own Dismiss button may be what cleared the offer.
    if (banner_ && (!update || !installer_ || banner_->update().build != update->build))
        removeAfterClick(banner_);
    // A banner for the build on offer is left in place. If it shows build 41 and the store now
    // offers 42, it was removed and its pointer cleared just above, so this test lets a new one be
    // made in the same call.
    if (banner_ || !update || !installer_)
        return;
    banner_ = new UpdateBannerView(*update, store_, *installer_, openAddress_);
    bannerSlot_->addWidget(banner_);
}

void ContentView::refreshSheets() {
    // The welcome card comes first; What's New waits until it is gone.
    if (setupOverlay_ || whatsNewOverlay_ || !whatsNew_ || !(showWhatsNew_ || showFullChangelog_))
        return;
    // The full changelog wins when both flags are set.
    auto releases = showFullChangelog_ ? whatsNew_->loadFullChangelog() : whatsNew_->loadChangelog();
    if (!releases) {
        // With nothing to show the wish is dropped; otherwise each later call would try to load it
        // again.
        showWhatsNew_ = showFullChangelog_ = false;
        return;
    }
    auto* sheet = new WhatsNewView(std::move(*releases), [this] { dismissWhatsNew(); });
    whatsNewOverlay_ = new PanelOverlay(sheet, this);
    whatsNewOverlay_->show();
    sheet->continueButton()->setFocus();
}

void ContentView::dismissWhatsNew() {
    // close has to be told which of the two changelogs was on show, so it comes before the flags
    // are cleared. whatsNew_ is not null here: refreshSheets opens no sheet without it.
    whatsNew_->close(showFullChangelog_);
    showWhatsNew_ = showFullChangelog_ = false;
    removeAfterClick(whatsNewOverlay_);
    setFocus();
}

ContentView::~ContentView() {
    // The store's callback captures this view and must not be called once it is gone.
    store_.unsubscribe(subscription_);
}

bool ContentView::showsEmptyState() const {
    return pages_->currentWidget() == emptyPage_;
}

void ContentView::select(std::optional<SidebarItem> item) {
    selection_.select(std::move(item), lists_);
    // Read back from the selection, because `item` has been moved from.
    sidebar_->setSelected(selection_.selectedItem());
    showDetail();
}

void ContentView::contentShown() {
    lists_ = PanelLists::of(store_);
    selection_.contentShown(lists_);
    refreshPages();
    showDetail();
    // Hooks installed some other way (the settings, `kestrine setup`, by hand) make the welcome pointless.
    if (showSetup_ && (HookInstaller::isInstalled() || hooksReachedStore(store_)))
        completeSetupElsewhere();
    // The flag is only ever raised here, not lowered: a sheet that has to wait behind the setup
    // card keeps its turn until it is shown or nothing can be loaded.
    if (whatsNew_ && whatsNew_->checkWhatsNew())
        showWhatsNew_ = true;
    refreshSheets();
    // The casts rely on each overlay being made in one place, with a SetupOverlayView or a
    // WhatsNewView as its card. Focus is set last, after whatever the calls above opened or
    // closed.
    if (setupOverlay_)
        static_cast<SetupOverlayView*>(setupOverlay_->card())->installButton()->setFocus();
    else if (whatsNewOverlay_)
        static_cast<WhatsNewView*>(whatsNewOverlay_->card())->continueButton()->setFocus();
    else
        setFocus();
}

void ContentView::refreshPortAlarm() {
    const auto& holder = store_.foreignPortHolder();
    // An alarm already up stays as it was made, whoever holds the port later.
    if (portAlarm_ || !holder)
        return;
    portAlarm_ = new PortAlarmView(*holder);
    // Above an update banner: without hooks, nothing else in the panel matters.
    bannerSlot_->insertWidget(0, portAlarm_);
}

void ContentView::storeChanged() {
    // A hook that arrives under the welcome card shows it is not needed, and must not be kept waiting.
    if (showSetup_ && hooksReachedStore(store_))
        completeSetupElsewhere();
    refreshPortAlarm();
    refreshBanner();
    if (store_.showWhatsNewFromMenu()) {
        showFullChangelog_ = true;
        store_.setShowWhatsNewFromMenu(false);  // notifies again, and finds the flag down
        refreshSheets();
    }
    // Taken after the nested notification above, which has already moved lists_ on; a snapshot
    // from before it could put older lists back.
    const PanelLists now = PanelLists::of(store_);
    // The selection needs the lists from before and after the change, so lists_ is replaced only
    // afterwards.
    selection_.listsChanged(lists_, now);
    lists_ = now;
    refreshPages();
    showDetail();
}

void ContentView::refreshPages() {
    // Sessions do not count: with no requests, no notifications and three sessions the empty page
    // shows, the sessions below it.
    const bool empty = lists_.requestIds.empty() && lists_.notificationIds.empty();
    const bool hasSessions = !store_.sessions().empty();
    // The sessions section moves to whichever page shows.
    QVBoxLayout* slot = empty ? emptySessionsSlot_ : sidebarSessionsSlot_;
    // The parent widget tells which page holds the section, the divider's parent being the sidebar
    // column. Adding the section to the other slot moves it to that page; if it is already in
    // place, nothing is laid out anew.
    if (sessions_->parentWidget() != (empty ? emptyPage_ : sidebarSessionsDivider_->parentWidget()))
        slot->addWidget(sessions_);
    // Beside the sidebar the entries come first; alone under the empty state the list may be longer.
    sessions_->setMostRowsShown(empty ? kSessionRowsAlone : kSessionRowsBesideEntries);
    sessions_->setVisible(hasSessions);
    sidebarSessionsDivider_->setVisible(hasSessions);
    pages_->setCurrentWidget(empty ? emptyPage_ : splitPage_);
    sidebar_->setSelected(selection_.selectedItem());
}

void ContentView::showDetail() {
    const std::optional<SidebarItem>& selected = selection_.selectedItem();
    const bool valid = selected && PanelSelection::isItemValid(*selected, lists_);
    // The detail of an item still selected is kept, so its widgets hold their state through store
    // changes that concern other items. A notification's detail is told to refresh instead. The
    // placeholder for no selection never passes this test and is made anew.
    if (detail_ && valid && selected == shownItem_) {
        if (auto* notification = qobject_cast<NotificationDetailView*>(detail_.data()))
            notification->refresh();
        return;
    }
    if (detail_) {
        // The old detail may be inside its own click or key handler; it goes once that returns.
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
    }
    shownItem_ = valid ? selected : std::nullopt;
    QWidget* detail = nullptr;
    if (valid && selected->kind == SidebarItem::Kind::request) {
        for (const auto& request : store_.pendingRequests())
            if (request->id == selected->id)
                detail = new RequestDetailView(request, actions_, clock_, bodyStyle_);
    } else if (valid) {
        for (const auto& entry : store_.notifications())
            if (entry.id == selected->id)
                detail =
                    new NotificationDetailView(entry, actions_, bodyStyle_, [this] { select(std::nullopt); });
    }
    // Reached without a valid selection, and also when the store has no entry with the selected
    // id.
    if (!detail) {
        auto* placeholder =
            new StyledLabel("Select an item", TextStyle::body, QFont::Normal, NamedColor::secondary);
        placeholder->setAlignment(Qt::AlignCenter);
        detail = placeholder;
    }
    detail->setObjectName("detail");
    // The old detail may still be in this slot, but a hidden widget takes no room in a layout.
    detailSlot_->addWidget(detail, 1);
    detail_ = detail;
}

bool ContentView::handleKey(PanelKey key) {
    // Under a card the panel's keys belong to the card's buttons.
    if (setupOverlay_ || whatsNewOverlay_)
        return false;
    if (auto* request = qobject_cast<RequestDetailView*>(detail_.data()))
        return request->handleKey(key);
    if (auto* notification = qobject_cast<NotificationDetailView*>(detail_.data()))
        return notification->handleKey(key);
    return false;
}

QSize ContentView::panelSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : kDefaultHeight;
    const bool fullscreen = bodyStyle_.panelPosition() == BodyStyleSettings::PanelPosition::fullscreen;
    // Without a screen even fullscreen falls back to the chosen width. That width is rounded to
    // the nearest whole number, halves upwards: 480.5 gives 481. The available geometry leaves out
    // the room the system's own bars take.
    const int width = fullscreen && screen ? screen->availableGeometry().width()
                                           : static_cast<int>(std::lround(bodyStyle_.panelWidth()));
    return {width, height};
}

}  // namespace kestrine
