/*
 * Fills a sidebar row once, at construction, with the icon looked up by tool name, the project
 * name taken from the store and the age formatted at that moment; the class keeps no request or
 * store to refresh from.
 */
#include "gui/panel/RequestRowView.h"

#include "core/models/PendingRequest.h"
#include "core/panel/TimeAgoFormatter.h"
#include "core/panel/ToolIconMapper.h"
#include "core/store/RequestStore.h"
#include "gui/panel/SidebarRowLayout.h"

namespace kestrine {

RequestRowView::RequestRowView(const PendingRequest& request, const RequestStore& store, QWidget* parent)
    : QWidget(parent) {
    SidebarRowLayout::build(this, ToolIconMapper::icon(request.toolName), NamedColor::orange,
                            request.toolName, store.projectName(request.sessionId, request.cwd),
                            TimeAgoFormatter::format(request.createdAt));
}

}  // namespace kestrine
