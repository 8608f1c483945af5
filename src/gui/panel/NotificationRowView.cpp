/*
 * Fills a sidebar row for one notification by passing its icon, title, project name and age to the
 * shared SidebarRowLayout.
 */
#include "gui/panel/NotificationRowView.h"

#include "core/models/NotificationEntry.h"
#include "core/panel/NotificationDetailContent.h"
#include "core/panel/TimeAgoFormatter.h"
#include "core/store/RequestStore.h"
#include "gui/panel/SidebarRowLayout.h"
#include "gui/style/Theme.h"

namespace kestrine {

NotificationRowView::NotificationRowView(const NotificationEntry& entry, const RequestStore& store,
                                         QWidget* parent)
    : QWidget(parent) {
    const NamedColor tint = Theme::namedColor(entry.meta().iconColor).value_or(NamedColor::secondary);
    // Everything is turned into values here and neither reference is kept, so a renamed project or
    // a growing age shows only in a newly built row.
    SidebarRowLayout::build(this, entry.meta().rowIcon, tint, NotificationDetailContent::subtitleTitle(entry),
                            store.projectName(entry.sessionId, entry.cwd),
                            TimeAgoFormatter::format(entry.createdAt));
}

}  // namespace kestrine
