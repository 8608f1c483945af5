/*
 * Builds the controls for the panel's position and width and for the look of the body text, and
 * ties them both ways to BodyStyleSettings. A user's change goes from the control's signal to a
 * setter; a change in the settings comes back through the subscription to refresh(), which sets
 * the controls and the preview anew. Since setting a control also fires its signal, refresh()
 * raises refreshing_ and the change handlers do nothing while it is up. The sections must be built
 * before the first refresh(), which uses their widgets unchecked.
 */
#include "gui/settings/AppearanceSettingsTab.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/BodyFontChoice.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/Preferences.h"
#include "gui/settings/InlineColorPicker.h"
#include "gui/settings/SettingsSectionCard.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

using Position = BodyStyleSettings::PanelPosition;
using Appearance = BodyStyleSettings::Appearance;

QString positionLabel(Position position) {
    switch (position) {
        case Position::menuBar:
            return "Menu Bar";
        case Position::left:
            return "Left";
        case Position::right:
            return "Right";
        case Position::fullscreen:
            return "Fullscreen";
    }
    // Reached just by a value that none of the cases names; the label is then empty.
    return {};
}

QString appearanceLabel(Appearance appearance) {
    switch (appearance) {
        case Appearance::system:
            return "System";
        case Appearance::light:
            return "Light";
        case Appearance::dark:
            return "Dark";
    }
    return {};
}

// A small button: a push button's minimum width would push the colour rows past the window's edge.
QToolButton* captionButton(const QString& title, const QString& name) {
    auto* button = new QToolButton;
    button->setText(title);
    button->setObjectName(name);
    button->setFont(Theme::font(TextStyle::caption));
    return button;
}

}  // namespace

AppearanceSettingsTab::AppearanceSettingsTab(BodyStyleSettings& bodyStyle, AppDefaults& defaults,
                                             QWidget* parent)
    : SettingsTab(parent), bodyStyle_(bodyStyle), defaults_(defaults) {
    setObjectName("appearanceTab");
    addSection(positionSection());
    addSection(styleSection());
    // The sections exist by now, so a notification can safely run refresh(). The callback captures
    // this and is taken back in the destructor.
    subscription_ = bodyStyle_.subscribe([this] { refresh(); });
    refresh();
}

AppearanceSettingsTab::~AppearanceSettingsTab() {
    bodyStyle_.unsubscribe(subscription_);
}

// QFontInfo tells which family is really used, which differs from the one asked for when that is
// missing. A choice labelled Foo that gets drawn in Bar reads "Foo (Bar)".
QString AppearanceSettingsTab::fontChoiceLabel(std::size_t index) {
    const BodyFontChoice& choice = BodyFontChoice::all().at(index);
    const QString label = QString::fromStdString(choice.label);
    if (!choice.fontName)
        return label;
    const QString drawnIn = QFontInfo(Theme::bodyFont(choice.fontName, TextStyle::body)).family();
    // The family may match either the font's name or the label, in any letter case. A choice named
    // Foo-Regular and labelled Foo that is drawn in Foo therefore keeps its plain label.
    if (drawnIn.compare(QString::fromStdString(*choice.fontName), Qt::CaseInsensitive) == 0 ||
        drawnIn.compare(label, Qt::CaseInsensitive) == 0)
        return label;
    return label + " (" + drawnIn + ")";
}

QWidget* AppearanceSettingsTab::positionSection() {
    auto* card = new SettingsSectionCard("Panel Position", "macwindow", NamedColor::teal);
    card->setObjectName("positionSection");
    card->addDescription("Choose where the panel appears on screen.");

    auto* positionRow = new QHBoxLayout;
    positionRow->setSpacing(8);
    positionRow->addWidget(new StyledLabel("Position:", TextStyle::body, QFont::Normal, std::nullopt));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the one before.
    auto* group = new QButtonGroup(this);
    for (Position position : BodyStyleSettings::allPanelPositions()) {
        auto* segment = new QToolButton;
        segment->setObjectName("position");
        segment->setText(positionLabel(position));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(segment);
        connect(segment, &QToolButton::toggled, this, [this, position](bool on) {
            // One click toggles two segments, the old one off and the new one on; the check of on
            // makes it a single write.
            if (on && !refreshing_)
                bodyStyle_.setPanelPosition(position);
        });
        segments->addWidget(segment);
        // Kept in the order of allPanelPositions(), because refresh() pairs segments and positions
        // by index.
        positions_.push_back(segment);
    }
    positionRow->addLayout(segments);
    positionRow->addStretch(1);
    card->content()->addLayout(positionRow);

    // The row is a widget of its own so that refresh() can disable slider, text and Reset
    // together.
    widthRow_ = new QWidget;
    widthRow_->setObjectName("widthRow");
    auto* row = new QHBoxLayout(widthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new StyledLabel("Width:", TextStyle::body, QFont::Normal, std::nullopt);
    title->setFixedWidth(45);
    row->addWidget(title);
    // The slider counts steps of 50 points, so it cannot stop between them.
    width_ = new QSlider(Qt::Horizontal);
    width_->setObjectName("widthSlider");
    // The range is 500 / 50 = 10 to 1400 / 50 = 28 steps. Setting it lifts the slider from 0 to 10
    // and fires valueChanged, so the handler is connected afterwards; otherwise opening the tab
    // would write a width of 500.
    width_->setRange(kMinWidth / kWidthStep, kMaxWidth / kWidthStep);
    width_->setPageStep(1);
    connect(width_, &QSlider::valueChanged, this, [this](int steps) {
        if (!refreshing_)
            bodyStyle_.setPanelWidth(steps * kWidthStep);
    });
    row->addWidget(width_, 1);
    widthText_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, std::nullopt);
    widthText_->setObjectName("widthText");
    widthText_->setFont(Theme::monospacedFont(TextStyle::caption));
    widthText_->setFixedWidth(50);
    row->addWidget(widthText_);
    auto* reset = captionButton("Reset", "resetWidth");
    // A click comes from the user and not from refresh(), so the Reset handlers need no check of
    // refreshing_.
    connect(reset, &QToolButton::clicked, this, [this] {
        defaults_.remove(prefs::panelWidth);
        bodyStyle_.setPanelWidth(BodyStyleSettings::kDefaultPanelWidth);
    });
    row->addWidget(reset);
    card->content()->addWidget(widthRow_);
    return card;
}

QWidget* AppearanceSettingsTab::styleSection() {
    auto* card = new SettingsSectionCard("Notification Style", "textformat", NamedColor::cyan);
    card->setObjectName("styleSection");
    card->addDescription("Customize the appearance of notification body text.");

    auto* appearanceRow = new QHBoxLayout;
    appearanceRow->setSpacing(8);
    appearanceRow->addWidget(new StyledLabel("Appearance:", TextStyle::body, QFont::Normal, std::nullopt));
    appearance_ = new QComboBox;
    appearance_->setObjectName("appearancePicker");
    appearance_->setFixedWidth(220);
    for (Appearance appearance : BodyStyleSettings::allAppearances())
        appearance_->addItem(appearanceLabel(appearance));
    // Connected after the items are in: the first item added to an empty combo box becomes current
    // and fires this signal, which would store the first appearance while the tab is being built.
    // An index of -1 means that nothing is selected.
    connect(appearance_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_ && index >= 0)
            bodyStyle_.setAppearance(BodyStyleSettings::allAppearances().at(index));
    });
    appearanceRow->addWidget(appearance_);
    appearanceRow->addStretch(1);
    card->content()->addLayout(appearanceRow);

    // The picker reaches the settings through four functions: the current colour, whether a custom
    // one is set, how to set one and how to clear it. The font colour below works the same way.
    background_ = new InlineColorPicker(
        "Background:", {[this] { return bodyStyle_.customBackgroundColor(); },
                        [this] { return bodyStyle_.hasCustomBackground(); },
                        [this](const Color& color) { bodyStyle_.setCustomBackground(color); },
                        [this] {
                            defaults_.remove(prefs::bodyBackgroundColor);
                            bodyStyle_.setHasCustomBackground(false);
                        }});
    card->content()->addWidget(background_);
    fontColor_ = new InlineColorPicker(
        "Font Color:",
        {[this] { return bodyStyle_.customFontColor(); }, [this] { return bodyStyle_.hasCustomFontColor(); },
         [this](const Color& color) { bodyStyle_.setCustomFontColor(color); },
         [this] {
             defaults_.remove(prefs::bodyFontColor);
             bodyStyle_.setHasCustomFontColor(false);
         }});
    card->content()->addWidget(fontColor_);

    auto* fontRow = new QHBoxLayout;
    fontRow->setSpacing(8);
    fontRow->addWidget(new StyledLabel("Font:", TextStyle::body, QFont::Normal, std::nullopt));
    font_ = new QComboBox;
    font_->setObjectName("fontPicker");
    font_->setFixedWidth(260);
    for (std::size_t i = 0; i < BodyFontChoice::all().size(); ++i)
        font_->addItem(fontChoiceLabel(i));
    // Item i of the box is choice i, so the index leads straight to the font name. As above, the
    // connection waits until the box is filled.
    connect(font_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_ && index >= 0)
            bodyStyle_.setFontName(BodyFontChoice::all().at(index).fontName);
    });
    fontRow->addWidget(font_);
    auto* reset = captionButton("Reset", "resetFont");
    connect(reset, &QToolButton::clicked, this, [this] {
        defaults_.remove(prefs::bodyFontName);
        // No name means the default font; refresh() then selects the choice that has no font name,
        // if the list holds one.
        bodyStyle_.setFontName(std::nullopt);
    });
    fontRow->addWidget(reset);
    fontRow->addStretch(1);
    card->content()->addLayout(fontRow);

    previewBox_ = new RoundedBox(6);
    previewBox_->setObjectName("preview");
    // The fill is given as a function over the settings, so refresh() has to do no more than call
    // update() on the box for a new background.
    previewBox_->setFill([this] { return Theme::bodyBackgroundColor(bodyStyle_); });
    auto* inside = new QHBoxLayout(previewBox_);
    inside->setContentsMargins(8, 8, 8, 8);
    preview_ = new QLabel(kPreviewText);
    preview_->setObjectName("previewText");
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    inside->addWidget(preview_);
    card->content()->addWidget(previewBox_);
    return card;
}

bool AppearanceSettingsTab::event(QEvent* event) {
    // The preview's default text colour follows the desktop's light or dark switch too.
    if (event->type() == QEvent::ApplicationPaletteChange && preview_)
        refresh();
    return SettingsTab::event(event);
}

// Copies the settings into the controls and never the other way. The flag stays up from the first
// control to the last.
void AppearanceSettingsTab::refresh() {
    refreshing_ = true;
    const auto& positions = BodyStyleSettings::allPanelPositions();
    // An exclusive group ignores unchecking its checked button, and the loop works all the same.
    // Going from the first position to the second, the first setChecked(false) does nothing, and
    // the following setChecked(true) switches the first one off.
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions_[i]->setChecked(positions[i] == bodyStyle_.panelPosition());
    // The chosen segment stands out the way the selected settings tab does.
    const QColor tint = Theme::color(NamedColor::accent, 0.25);
    // Worked out at each refresh, so the segments take whatever tint Theme gives now. alpha() runs
    // from 0 to 255, a range that Qt style sheets accept in rgba().
    const QString segmentStyle =
        QString("QToolButton:checked { background: rgba(%1, %2, %3, %4); border-radius: 4px; }")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alpha());
    for (QAbstractButton* segment : positions_)
        segment->setStyleSheet(segmentStyle);
    // The width has no bearing on a fullscreen panel.
    widthRow_->setEnabled(bodyStyle_.panelPosition() != Position::fullscreen);
    const double width = bodyStyle_.panelWidth();
    // The slider goes to the nearest step while the text shows the real width: 620 gives 12.4, so
    // the slider stands at 12 and the text reads "620pt". Because refreshing_ is up, the 600 that
    // the slider stands for is not written back. A width beyond the range stops the slider at its
    // end.
    width_->setValue(static_cast<int>(std::lround(width / kWidthStep)));
    widthText_->setText(QString::number(std::lround(width)) + "pt");

    const auto& appearances = BodyStyleSettings::allAppearances();
    for (std::size_t i = 0; i < appearances.size(); ++i)
        if (appearances[i] == bodyStyle_.appearance())
            appearance_->setCurrentIndex(static_cast<int>(i));
    background_->refresh();
    fontColor_->refresh();

    // A stored name that is none of the choices selects nothing.
    int fontIndex = -1;
    const auto& choices = BodyFontChoice::all();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].fontName == bodyStyle_.fontName())
            fontIndex = static_cast<int>(i);
    font_->setCurrentIndex(fontIndex);

    preview_->setFont(Theme::bodyFont(bodyStyle_, TextStyle::body));
    // Starts from the label's own palette so that its other colours stay. Once the text colour is
    // set here, the label no longer follows the desktop by itself, which is why event() calls
    // refresh().
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::WindowText, Theme::bodyFontColor(bodyStyle_).value_or(Theme::textColor()));
    preview_->setPalette(palette);
    previewBox_->update();
    refreshing_ = false;
}

}  // namespace kestrine
