/*
 * Builds the colour row and its hidden hex row, and passes the user's choices to the functions in
 * the binding. The picker keeps no chosen colour as its own state: refresh() and toggleHex() ask
 * the binding for it. A swatch, a valid hex entry and Reset call the binding but do not redraw the
 * current-colour box, which follows only when refresh() is called.
 */
#include "gui/settings/InlineColorPicker.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/settings/SwatchButton.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// Wide enough for "Background:" in the body font of a Linux desktop.
constexpr int kLabelWidth = 100;

// Gives an empty text for a colour that toHex() has no value for.
QString hexOf(const Color& color) {
    return QString::fromStdString(color.toHex().value_or(""));
}

}  // namespace

const std::vector<Color>& InlineColorPicker::presets() {
    // The named colours are the theme's standard colours as they are when first asked for.
    static const std::vector<Color> colors = [] {
        // Three fixed colours, ten named ones and the faint grey at the end make 3 + 10 + 1 = 14
        // swatches.
        std::vector<Color> result{{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5, 0.5, 0.5, 1}};
        for (NamedColor name :
             {NamedColor::red, NamedColor::orange, NamedColor::yellow, NamedColor::green, NamedColor::mint,
              NamedColor::cyan, NamedColor::blue, NamedColor::indigo, NamedColor::purple, NamedColor::pink})
            result.push_back(*Theme::toColor(Theme::color(name)));
        result.push_back({0.5, 0.5, 0.5, 0.06});
        return result;
    }();
    return colors;
}

InlineColorPicker::InlineColorPicker(const QString& label, Binding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    setObjectName("colorPicker");
    setAccessibleName(label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* title = new StyledLabel(label, TextStyle::body, QFont::Normal, std::nullopt);
    title->setFixedWidth(kLabelWidth);
    row->addWidget(title);
    box_ = new RoundedBox(4);
    box_->setObjectName("currentColor");
    box_->setFixedSize(24, 24);
    auto* boxLayout = new QHBoxLayout(box_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The caption size leaves "Auto" no room in 24 points at Linux font sizes; one step smaller fits.
    autoLabel_ = new StyledLabel("Auto", TextStyle::caption2, QFont::Medium, NamedColor::secondary);
    autoLabel_->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(autoLabel_);
    row->addWidget(box_);
    // The preset is captured by value, so each swatch keeps its own colour. hexField_ is created
    // further down, which works because the handler reads it only on a click.
    for (const Color& preset : presets()) {
        row->addWidget(new SwatchButton(Theme::toQColor(preset), [this, preset] {
            if (binding_.onSelect)
                binding_.onSelect(preset);
            hexField_->setText(hexOf(preset));
        }));
    }
    auto* hexButton = new SymbolButton("number", TextStyle::caption, NamedColor::secondary);
    hexButton->setObjectName("hexButton");
    hexButton->setToolTip("Hexadecimal colour");
    connect(hexButton, &QToolButton::clicked, this, &InlineColorPicker::toggleHex);
    row->addWidget(hexButton);
    auto* reset = new QToolButton;
    reset->setText("Reset");
    reset->setObjectName("resetColor");
    reset->setFont(Theme::font(TextStyle::caption));
    connect(reset, &QToolButton::clicked, this, [this] {
        if (binding_.onReset)
            binding_.onReset();
    });
    row->addWidget(reset);
    row->addStretch(1);
    column->addLayout(row);

    hexRow_ = new QWidget;
    auto* hex = new QHBoxLayout(hexRow_);
    // The indent equals the width of the title, which puts the entry to the right of the label
    // column.
    hex->setContentsMargins(kLabelWidth, 0, 0, 0);
    hex->setSpacing(6);
    auto* hash = new StyledLabel("#", TextStyle::caption, QFont::Normal, NamedColor::secondary);
    hash->setFont(Theme::monospacedFont(TextStyle::caption));
    hex->addWidget(hash);
    hexField_ = new QLineEdit;
    hexField_->setObjectName("hexField");
    hexField_->setPlaceholderText("Hex");
    hexField_->setFont(Theme::monospacedFont(TextStyle::caption));
    hexField_->setFixedWidth(80);
    connect(hexField_, &QLineEdit::returnPressed, this, &InlineColorPicker::submitHex);
    hex->addWidget(hexField_);
    hex->addStretch(1);
    hexRow_->hide();
    column->addWidget(hexRow_);
    refresh();
}

// A binding without isCustom counts as having no chosen colour and shows "Auto"; color() is then
// not asked.
void InlineColorPicker::refresh() {
    const bool custom = binding_.isCustom && binding_.isCustom();
    autoLabel_->setVisible(!custom);
    if (custom) {
        const QColor color = Theme::toQColor(binding_.color());
        // The fill keeps the colour read just now, so a later change needs another refresh(); the
        // outline looks its colour up in the theme at each call.
        box_->setFill([color] { return color; });
        box_->setOutline([] { return Theme::color(NamedColor::secondary, 0.4); }, 1);
    } else {
        box_->setFill({});
        box_->setOutline({});
    }
    box_->update();
}

// Asks isHidden() rather than isVisible(), which would be false for the label while the picker or
// its window is not shown.
bool InlineColorPicker::showsAuto() const {
    return !autoLabel_->isHidden();
}

// Each opening fills the field from the bound colour, so text left unsubmitted at the last closing
// is dropped. A plain refresh() does not touch the field.
void InlineColorPicker::toggleHex() {
    const bool show = hexRow_->isHidden();
    if (show)
        hexField_->setText(hexOf(binding_.color()));
    hexRow_->setVisible(show);
}

void InlineColorPicker::submitHex() {
    // A text that is no colour is left for the user to correct.
    if (const auto color = Color::fromHex(hexField_->text().toStdString()); color && binding_.onSelect)
        binding_.onSelect(*color);
}

}  // namespace kestrine
