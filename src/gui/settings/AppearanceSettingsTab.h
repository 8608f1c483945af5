#pragma once

#include <QString>
#include <vector>

#include "gui/settings/SettingsTab.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

namespace kestrine {

class AppDefaults;
class BodyStyleSettings;
class InlineColorPicker;
class RoundedBox;
class StyledLabel;

// Where the panel appears and how wide, the application's light or dark look, and the colours and
// font of the body text with a live preview. Every control writes straight to the appearance
// settings, and follows them when they change elsewhere.
class AppearanceSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 500;
    static constexpr int kMaxWidth = 1400;
    static constexpr int kWidthStep = 50;
    static constexpr const char* kPreviewText = "The quick brown fox jumps over the lazy dog.";

    AppearanceSettingsTab(BodyStyleSettings& bodyStyle, AppDefaults& defaults, QWidget* parent = nullptr);
    ~AppearanceSettingsTab() override;

    // A font choice's label, with the family this machine draws it in when it lacks the font itself.
    static QString fontChoiceLabel(std::size_t index);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* positionSection();
    QWidget* styleSection();
    void refresh();

    BodyStyleSettings& bodyStyle_;
    AppDefaults& defaults_;
    int subscription_;
    bool refreshing_ = false;

    std::vector<QAbstractButton*> positions_;
    QWidget* widthRow_ = nullptr;
    QSlider* width_ = nullptr;
    StyledLabel* widthText_ = nullptr;
    QComboBox* appearance_ = nullptr;
    InlineColorPicker* background_ = nullptr;
    InlineColorPicker* fontColor_ = nullptr;
    QComboBox* font_ = nullptr;
    RoundedBox* previewBox_ = nullptr;
    QLabel* preview_ = nullptr;
};

}  // namespace kestrine
