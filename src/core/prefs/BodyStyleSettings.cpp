/*
 * Keeps the panel and body text choices in memory, backed by the preferences suite. The
 * constructor fills the fields from the suite without announcing anything; after that the getters
 * answer from the fields and the suite is only written to. Setters change the field first and
 * notify last, so an observer that reads back sees the new value. Enum choices travel as raw
 * names, and rawValue() serves both directions. The appearance also goes to an applier, which runs
 * before the observers.
 */
#include "core/prefs/BodyStyleSettings.h"

namespace kestrine {
namespace {

std::optional<Color> storedColor(const AppDefaults& defaults,
                                 const Preference<std::optional<std::string>>& preference) {
    const auto text = defaults.get(preference);
    if (!text)
        return std::nullopt;
    return Color::fromHex(*text);
}

}  // namespace

// appearanceFromRaw() searches this list, so an enumerator left out of it would still be written
// by setAppearance() but read back as system.
const std::vector<BodyStyleSettings::Appearance>& BodyStyleSettings::allAppearances() {
    static const std::vector<Appearance> all{Appearance::system, Appearance::light, Appearance::dark};
    return all;
}

const std::vector<BodyStyleSettings::PanelPosition>& BodyStyleSettings::allPanelPositions() {
    static const std::vector<PanelPosition> all{PanelPosition::menuBar, PanelPosition::left,
                                                PanelPosition::right, PanelPosition::fullscreen};
    return all;
}

std::string BodyStyleSettings::rawValue(Appearance appearance) {
    switch (appearance) {
        case Appearance::light:
            return "light";
        case Appearance::dark:
            return "dark";
        case Appearance::system:
            break;
    }
    return "system";
}

// These texts are what preference files hold: changing one makes choices already stored read as
// unknown.
std::string BodyStyleSettings::rawValue(PanelPosition position) {
    switch (position) {
        case PanelPosition::left:
            return "left";
        case PanelPosition::right:
            return "right";
        case PanelPosition::fullscreen:
            return "fullscreen";
        case PanelPosition::menuBar:
            break;
    }
    return "menuBar";
}

// The exact text must match, case included: "dark" gives Appearance::dark, "Dark" gives none.
// Comparing through rawValue() keeps reading and writing in step.
std::optional<BodyStyleSettings::Appearance> BodyStyleSettings::appearanceFromRaw(std::string_view raw) {
    for (const Appearance appearance : allAppearances()) {
        if (rawValue(appearance) == raw)
            return appearance;
    }
    return std::nullopt;
}

std::optional<BodyStyleSettings::PanelPosition> BodyStyleSettings::panelPositionFromRaw(
    std::string_view raw) {
    for (const PanelPosition position : allPanelPositions()) {
        if (rawValue(position) == raw)
            return position;
    }
    return std::nullopt;
}

TextStyle BodyStyleSettings::customFontSizeStyle(TextStyle style) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a style is added.
    switch (style) {
        case TextStyle::largeTitle:
        case TextStyle::title:
        case TextStyle::title2:
        case TextStyle::title3:
        case TextStyle::headline:
        case TextStyle::body:
        case TextStyle::callout:
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            return style;
        case TextStyle::subheadline:
            break;
    }
    return TextStyle::body;
}

// Keeps a reference, so the suite must outlive this object. Choices with no stored value keep the
// initial values given in the class.
BodyStyleSettings::BodyStyleSettings(AppDefaults& defaults) : defaults_(defaults) {
    // Any number is taken as it is; a missing width or one of another kind falls back to the default.
    panelWidth_ = defaults_.get(prefs::panelWidth);
    if (const auto raw = defaults_.get(prefs::panelPosition)) {
        // An unknown name becomes menuBar in memory only; the stored text stays as it is until the
        // next setPanelPosition().
        panelPosition_ = panelPositionFromRaw(*raw).value_or(PanelPosition::menuBar);
    }
    if (const auto raw = defaults_.get(prefs::appAppearance)) {
        appearance_ = appearanceFromRaw(*raw).value_or(Appearance::system);
    }
    // The flag has no key of its own: a colour that can be read from the suite turns it on.
    if (const auto color = storedColor(defaults_, prefs::bodyBackgroundColor)) {
        hasCustomBackground_ = true;
        customBackgroundColor_ = *color;
    }
    if (const auto color = storedColor(defaults_, prefs::bodyFontColor)) {
        hasCustomFontColor_ = true;
        customFontColor_ = *color;
    }
    fontName_ = defaults_.get(prefs::bodyFontName);
}

BodyStyleSettings& BodyStyleSettings::shared() {
    static BodyStyleSettings settings(AppDefaults::shared());
    return settings;
}

// The width is taken without limits, and storing and notifying happen even when it is unchanged.
void BodyStyleSettings::setPanelWidth(double width) {
    panelWidth_ = width;
    defaults_.set(prefs::panelWidth, width);
    notify();
}

void BodyStyleSettings::setPanelPosition(PanelPosition position) {
    panelPosition_ = position;
    defaults_.set(prefs::panelPosition, rawValue(position));
    notify();
}

void BodyStyleSettings::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    defaults_.set(prefs::appAppearance, rawValue(appearance));
    // Runs before notify(), so observers find the appearance already applied. There is no applier
    // until setAppearanceApplier() installs one.
    if (applier_)
        applier_(appearance_);
    notify();
}

void BodyStyleSettings::setHasCustomBackground(bool value) {
    hasCustomBackground_ = value;
    notify();
}

void BodyStyleSettings::setHasCustomFontColor(bool value) {
    hasCustomFontColor_ = value;
    notify();
}

void BodyStyleSettings::setCustomBackground(const Color& color) {
    hasCustomBackground_ = true;
    customBackgroundColor_ = color;
    if (const auto hex = color.toHex())
        defaults_.set(prefs::bodyBackgroundColor, *hex);
    notify();
}

void BodyStyleSettings::setCustomFontColor(const Color& color) {
    hasCustomFontColor_ = true;
    customFontColor_ = color;
    if (const auto hex = color.toHex())
        defaults_.set(prefs::bodyFontColor, *hex);
    notify();
}

void BodyStyleSettings::setFontName(std::optional<std::string> name) {
    fontName_ = std::move(name);
    // Tests the field because `name` has been moved from. A missing key is how the system font is
    // stored: the constructor then reads none.
    if (fontName_) {
        defaults_.set(prefs::bodyFontName, *fontName_);
    } else {
        defaults_.remove(prefs::bodyFontName);
    }
    notify();
}

// The flag has to decide, since customFontColor_ holds white from the start and cannot itself say
// that no colour was chosen.
std::optional<Color> BodyStyleSettings::fontColor() const {
    if (!hasCustomFontColor_)
        return std::nullopt;
    return customFontColor_;
}

std::optional<Color> BodyStyleSettings::customBackgroundIfChosen() const {
    if (!hasCustomBackground_)
        return std::nullopt;
    return customBackgroundColor_;
}

void BodyStyleSettings::setAppearanceApplier(std::function<void(Appearance)> applier) {
    applier_ = std::move(applier);
    // The constructor applies nothing, so a loaded appearance first takes effect here. Passing an
    // empty function turns applying off.
    if (applier_)
        applier_(appearance_);
}

int BodyStyleSettings::subscribe(std::function<void()> observer) {
    return observers_.add(std::move(observer));
}

void BodyStyleSettings::unsubscribe(int token) {
    observers_.remove(token);
}

void BodyStyleSettings::notify() {
    observers_.notify();
}

}  // namespace kestrine
