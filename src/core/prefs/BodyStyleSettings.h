#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/TextStyle.h"
#include "core/util/Color.h"
#include "core/util/ObserverList.h"

namespace kestrine {

// The user's appearance choices: panel width and position, the application's light/dark appearance,
// and the font and colours of the body text (the Markdown and free text of requests, notifications,
// plans and questions). Loaded from the preferences suite once, every change written straight back
// and announced to the observers. Main thread only.
class BodyStyleSettings {
public:
    enum class Appearance { system, light, dark };
    enum class PanelPosition { menuBar, left, right, fullscreen };

    static const std::vector<Appearance>& allAppearances();
    static const std::vector<PanelPosition>& allPanelPositions();
    static std::string rawValue(Appearance appearance);
    static std::string rawValue(PanelPosition position);
    static std::optional<Appearance> appearanceFromRaw(std::string_view raw);
    static std::optional<PanelPosition> panelPositionFromRaw(std::string_view raw);

    // The size of a custom body font comes from the platform's preferred font of a matching style;
    // styles the platform has no preferred font for (subheadline) take the body size.
    static TextStyle customFontSizeStyle(TextStyle style);

    explicit BodyStyleSettings(AppDefaults& defaults);
    BodyStyleSettings(const BodyStyleSettings&) = delete;
    BodyStyleSettings& operator=(const BodyStyleSettings&) = delete;

    // The one instance, on AppDefaults::shared(), made on first use.
    static BodyStyleSettings& shared();

    double panelWidth() const { return panelWidth_; }
    void setPanelWidth(double width);
    PanelPosition panelPosition() const { return panelPosition_; }
    void setPanelPosition(PanelPosition position);
    Appearance appearance() const { return appearance_; }
    // Stores the choice and applies it to the whole application at once.
    void setAppearance(Appearance appearance);

    bool hasCustomBackground() const { return hasCustomBackground_; }
    void setHasCustomBackground(bool value);
    bool hasCustomFontColor() const { return hasCustomFontColor_; }
    void setHasCustomFontColor(bool value);
    // The last chosen colours; they keep their value when the flag is cleared.
    Color customBackgroundColor() const { return customBackgroundColor_; }
    Color customFontColor() const { return customFontColor_; }
    // Turns the flag on, takes the colour and stores its hexadecimal text (nothing is stored when the
    // colour has none).
    void setCustomBackground(const Color& color);
    void setCustomFontColor(const Color& color);

    const std::optional<std::string>& fontName() const { return fontName_; }
    // None removes the key.
    void setFontName(std::optional<std::string> name);

    // The custom font colour when one is chosen; none means the view's default text colour.
    std::optional<Color> fontColor() const;
    // The custom background when one is chosen; none means the default wash (the platform's
    // secondary label colour at kDefaultBackgroundOpacity), which only the drawing side can resolve.
    std::optional<Color> customBackgroundIfChosen() const;
    static constexpr double kDefaultBackgroundOpacity = 0.06;

    // Called with the appearance now and after every change of it; the GUI installs the function
    // that switches the application's palette.
    void setAppearanceApplier(std::function<void(Appearance)> applier);

    // Called after every change of any field; an observer may unsubscribe any observer meanwhile.
    int subscribe(std::function<void()> observer);
    void unsubscribe(int token);

    static constexpr double kDefaultPanelWidth = prefs::panelWidth.fallback;

private:
    void notify();

    AppDefaults& defaults_;
    double panelWidth_ = kDefaultPanelWidth;
    PanelPosition panelPosition_ = PanelPosition::menuBar;
    Appearance appearance_ = Appearance::system;
    bool hasCustomBackground_ = false;
    bool hasCustomFontColor_ = false;
    Color customBackgroundColor_{0.5, 0.5, 0.5, 0.3};
    Color customFontColor_{1, 1, 1, 1};
    std::optional<std::string> fontName_;
    std::function<void(Appearance)> applier_;
    ObserverList<> observers_;
};

}  // namespace kestrine
