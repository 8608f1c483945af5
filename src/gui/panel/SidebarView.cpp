#include "gui/panel/SidebarView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/panel/PanelActions.h"
#include "core/store/RequestStore.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/NotificationRowView.h"
#include "gui/panel/RequestRowView.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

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
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QWidget* SidebarView::sectionTitle(const char* text) {
    auto* title = new StyledLabel(text, TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    title->setContentsMargins(6, 6, 6, 2);
    return title;
}

QWidget* SidebarView::rowFor(const SidebarItem& item, QWidget* content, bool selected) {
    auto* row = new ClickableBox(6, [this, item] {
        if (auto select = callbacks_.select)
            select(item);
    });
    row->setObjectName(objectNameOf(item));
    row->setProperty("selected", selected);
    row->setFill(
        [selected] { return selected ? Theme::color(NamedColor::accent, 0.25) : QColor(Qt::transparent); });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(6);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(content, 1);
    auto* remove = new SymbolButton("xmark.circle.fill", TextStyle::caption, NamedColor::secondary);
    remove->setObjectName("deleteButton");
    connect(remove, &QToolButton::clicked, this, [this, item] {
        RequestStore& store = actions_.store();
        if (item.kind == SidebarItem::Kind::request) {
            for (const auto& request : store.pendingRequests())
                if (request->id == item.id) {
                    actions_.answer(request, PermissionBehavior::deny);
                    break;
                }
        } else {
            store.removeNotification(item.id);
        }
        if (auto removed = callbacks_.removed)
            removed(item);
    });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

void SidebarView::rebuild(const std::optional<SidebarItem>& selected) {
    while (QLayoutItem* item = column_->takeAt(0)) {
        // Rows may be in the middle of their own click; they go once it has returned.
        if (QWidget* widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const RequestStore& store = actions_.store();
    if (!store.pendingRequests().empty()) {
        column_->addWidget(sectionTitle("Pending Requests"));
        for (const auto& request : store.pendingRequests()) {
            const SidebarItem item = SidebarItem::request(request->id);
            column_->addWidget(rowFor(item, new RequestRowView(*request, store), selected == item));
        }
    }
    if (!store.notifications().empty()) {
        column_->addWidget(sectionTitle("Notifications"));
        for (const auto& entry : store.notifications()) {
            const SidebarItem item = SidebarItem::notification(entry.id);
            column_->addWidget(rowFor(item, new NotificationRowView(entry, store), selected == item));
        }
    }
    column_->addStretch(1);
}

QWidget* SidebarView::row(const SidebarItem& item) const {
    return widget()->findChild<QWidget*>(objectNameOf(item));
}

}  // namespace kestrine
