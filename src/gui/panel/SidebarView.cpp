/*
 * Shows pending requests and notifications as two titled groups of rows in one column, and keeps
 * them in step with the store. The constructor adds a row for what the store already holds and
 * then subscribes; from there storeChanged() adds, drops or redraws single rows. The row map finds
 * an item's widget, while the two row counters give the place in the column where a new row goes,
 * so both must change together. A click on a row or its delete button goes out through the
 * callbacks, and a timer renews the ages.
 */
#include "gui/panel/SidebarView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/panel/PanelActions.h"
#include "core/panel/TimeAgoFormatter.h"
#include "core/store/RequestStore.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/NotificationRowView.h"
#include "gui/panel/RequestRowView.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// The prefix keeps a request and a notification with the same id apart: id 42 gives "request:42"
// or "notification:42".
QString objectNameOf(const SidebarItem& item) {
    return QString::fromStdString((item.kind == SidebarItem::Kind::request ? "request:" : "notification:") +
                                  item.id);
}

}  // namespace

SidebarView::SidebarView(PanelActions& actions, Callbacks callbacks, QWidget* parent)
    : QScrollArea(parent), actions_(actions), callbacks_(std::move(callbacks)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(6, 6, 6, 6);
    column_->setSpacing(2);
    requestsTitle_ = sectionTitle("Pending Requests");
    notificationsTitle_ = sectionTitle("Notifications");
    // add() counts on this order: requests title first, notifications title after the request
    // rows, stretch last.
    column_->addWidget(requestsTitle_);
    column_->addWidget(notificationsTitle_);
    column_->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    const RequestStore& store = actions_.store();
    for (const auto& request : store.pendingRequests())
        add(SidebarItem::request(request->id));
    for (const auto& entry : store.notifications())
        add(SidebarItem::notification(entry.id));
    refreshTitles();
    // The callback captures this, so the destructor has to end the subscription.
    subscription_ =
        actions_.store().subscribeChanges([this](const StoreChange& change) { storeChanged(change); });
    ages_.setInterval(kAgeRefreshMilliseconds);
    connect(&ages_, &QTimer::timeout, this, [this] {
        if (isVisible())
            refreshAges();
    });
    ages_.start();
}

SidebarView::~SidebarView() {
    actions_.store().unsubscribeChanges(subscription_);
}

// The timer skips hidden lists, so the ages may be old by the time the list shows again; they are
// renewed here rather than at the next tick.
void SidebarView::showEvent(QShowEvent* event) {
    refreshAges();
    QScrollArea::showEvent(event);
}

QWidget* SidebarView::sectionTitle(const char* text) {
    auto* title = new StyledLabel(text, TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    title->setContentsMargins(6, 6, 6, 2);
    return title;
}

void SidebarView::storeChanged(const StoreChange& change) {
    switch (change.of) {
        case StoreChange::Of::request:
        case StoreChange::Of::notification: {
            const SidebarItem item = change.of == StoreChange::Of::request
                                         ? SidebarItem::request(change.id)
                                         : SidebarItem::notification(change.id);
            // An item that already has a row is left as it is when it changes. Adding it again
            // would leave two widgets in the column for one map entry and put the counters out.
            if (change.kind == StoreChange::Kind::removed)
                drop(item);
            else if (rows_.count(item) == 0)
                add(item);
            refreshTitles();
            return;
        }
        case StoreChange::Of::session:
            return redrawRowsOf(change.id);
        case StoreChange::Of::flags:
            return;
    }
}

// Looks the item up in the store by id and wraps its content in a clickable box with a delete
// button. The caller places the box in the column and files the Row in the map.
std::optional<SidebarView::Row> SidebarView::rowFor(const SidebarItem& item) {
    const RequestStore& store = actions_.store();
    QWidget* content = nullptr;
    Row row;
    if (item.kind == SidebarItem::Kind::request) {
        for (const auto& request : store.pendingRequests())
            if (request->id == item.id) {
                content = new RequestRowView(*request, store);
                row = {nullptr, request->sessionId, request->cwd,
                       store.projectName(request->sessionId, request->cwd), request->createdAt};
                break;
            }
    } else {
        for (const auto& entry : store.notifications())
            if (entry.id == item.id) {
                content = new NotificationRowView(entry, store);
                row = {nullptr, entry.sessionId, entry.cwd, store.projectName(entry.sessionId, entry.cwd),
                       entry.createdAt};
                break;
            }
    }
    if (!content)
        return std::nullopt;

    // The item is captured by value, since the caller's reference may be gone by the time of the
    // click. The callback is copied before the call, so it stays alive even if the call replaces
    // or destroys the original.
    auto* box = new ClickableBox(6, [this, item] {
        if (auto select = callbacks_.select)
            select(item);
    });
    box->setObjectName(objectNameOf(item));
    // Taken from selected_, so a redrawn row keeps its highlight and an item selected before it
    // had a row gets one.
    box->setProperty("selected", selected_ == item);
    box->setFill([box] {
        return box->property("selected").toBool() ? Theme::color(NamedColor::accent, 0.25)
                                                  : QColor(Qt::transparent);
    });
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(6);
    // Lets clicks on the content fall through to the box, which handles selection.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(content, 1);
    auto* remove = new SymbolButton("xmark.circle.fill", TextStyle::caption, NamedColor::secondary);
    remove->setObjectName("deleteButton");
    // Deleting a request answers it with a denial; deleting a notification takes it out of the
    // store. The row itself goes when the store reports the removal to storeChanged().
    connect(remove, &QToolButton::clicked, this, [this, item] {
        RequestStore& store = actions_.store();
        if (item.kind == SidebarItem::Kind::request) {
            for (const auto& request : store.pendingRequests())
                if (request->id == item.id) {
                    actions_.answer(request, PermissionBehavior::deny);
                    // Stops at once, because answering may change the list being walked.
                    break;
                }
        } else {
            store.removeNotification(item.id);
        }
        if (auto removed = callbacks_.removed)
            removed(item);
    });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    row.widget = box;
    return row;
}

// Requests follow their title, entries theirs, each list in the order the store holds it: a new
// item is the newest, so it goes last in its list.
void SidebarView::add(const SidebarItem& item) {
    std::optional<Row> row = rowFor(item);
    if (!row)
        return;
    if (item.kind == SidebarItem::Kind::request) {
        // With 2 requests and 3 notifications, a new request goes in at index 3, just before the
        // notifications title, and a new notification at 2 + 2 + 3 = 7, just before the stretch.
        column_->insertWidget(1 + requestRows_, row->widget);
        ++requestRows_;
    } else {
        column_->insertWidget(2 + requestRows_ + notificationRows_, row->widget);
        ++notificationRows_;
    }
    rows_[item] = std::move(*row);
}

// The item must not be a reference to the map's own key, as it is read again after the erase.
void SidebarView::drop(const SidebarItem& item) {
    const auto found = rows_.find(item);
    if (found == rows_.end())
        return;
    QWidget* widget = found->second.widget;
    column_->removeWidget(widget);
    // A row may be in the middle of its own click; it goes once that has returned.
    widget->setObjectName(QString());
    // Leaving the layout does not hide a widget; without this it would stay painted where it was
    // until deleted.
    widget->hide();
    widget->deleteLater();
    rows_.erase(found);
    --(item.kind == SidebarItem::Kind::request ? requestRows_ : notificationRows_);
}

void SidebarView::redrawRowsOf(const std::string& sessionId) {
    const RequestStore& store = actions_.store();
    for (auto& [item, row] : rows_) {
        // Rows whose project name comes out the same are skipped, so a session change that does
        // not touch the name costs no widgets.
        if (row.sessionId != sessionId || store.projectName(sessionId, row.cwd) == row.project)
            continue;
        std::optional<Row> fresh = rowFor(item);
        if (!fresh)
            continue;
        // replaceWidget() keeps the row's place, so the counters stand. It returns the old layout
        // item, which is the caller's to delete; the old widget is not deleted with it.
        delete column_->replaceWidget(row.widget, fresh->widget);
        // The old row remains a child until its deferred deletion, and would otherwise share its
        // name with the fresh one.
        row.widget->setObjectName(QString());
        row.widget->hide();
        row.widget->deleteLater();
        row = std::move(*fresh);
    }
}

void SidebarView::setSelected(const std::optional<SidebarItem>& selected) {
    if (selected == selected_)
        return;
    const auto highlight = [this](const std::optional<SidebarItem>& item, bool on) {
        if (!item)
            return;
        // A selected item may have no row; it is remembered all the same, and rowFor() reads it
        // when the row is built.
        if (const auto found = rows_.find(*item); found != rows_.end()) {
            found->second.widget->setProperty("selected", on);
            found->second.widget->update();
        }
    };
    highlight(selected_, false);
    selected_ = selected;
    highlight(selected_, true);
}

// A hidden title keeps its index in the column, so the positions worked out in add() hold for
// empty groups too.
void SidebarView::refreshTitles() {
    requestsTitle_->setVisible(requestRows_ > 0);
    notificationsTitle_->setVisible(notificationRows_ > 0);
}

void SidebarView::refreshAges() {
    for (const auto& [item, row] : rows_) {
        if (auto* age = row.widget->findChild<StyledLabel*>("age"))
            age->setText(QString::fromStdString(TimeAgoFormatter::format(row.createdAt)));
    }
}

QWidget* SidebarView::row(const SidebarItem& item) const {
    const auto found = rows_.find(item);
    return found == rows_.end() ? nullptr : found->second.widget;
}

}  // namespace kestrine
