#pragma once

namespace kestrine {

// The keys the panel acts on, whatever the keyboard or toolkit calls them.
enum class PanelKey { returnKey, left, right, up, down, other };

}  // namespace kestrine
