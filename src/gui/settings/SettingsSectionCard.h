#pragma once

#include <QString>
#include <string>

#include "gui/style/NamedColor.h"
#include "gui/style/RoundedBox.h"

class QVBoxLayout;

namespace kestrine {

class StyledLabel;

// One card of a settings tab: a symbol and a headline, then the section's own rows.
class SettingsSectionCard : public RoundedBox {
    Q_OBJECT

public:
    SettingsSectionCard(const QString& title, const std::string& icon, NamedColor iconColor,
                        QWidget* parent = nullptr);

    // Where the section's rows go, 8 points apart, left-aligned.
    QVBoxLayout* content() const { return content_; }
    // A line of explanation under the headline, in the dimmed callout style.
    void addDescription(const QString& text);
    // A control at its natural width, on the left.
    void addLeftAligned(QWidget* widget);
    // A line for an outcome (an error in red, a success in green), hidden until it has a text.
    StyledLabel* addMessage(NamedColor color, const QString& objectName);

private:
    QVBoxLayout* content_;
};

}  // namespace kestrine
