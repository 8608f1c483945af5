#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kestrine {

class BodyStyleSettings;

// Draws every state of the panel into `folder`, each file named after its state and `suffix`.
// `render` lays a window out at its fixed size and saves it.
bool renderPanelScenes(const QString& folder, const QString& suffix, BodyStyleSettings& settings,
                       const std::function<bool(QWidget*, const QString&)>& render);

}  // namespace kestrine
