// A widget's state as words a table of cases can hold: "enabled" or "disabled", "hidden" or
// "shown", and by kind "checked"/"unchecked", "index=N", "value=V", "range=A..B", "text=T".
// A case lists the words it cares about; HasState checks that each is there.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QStringList>
#include <QWidget>

#include <string>

namespace cfgpanel_tests {

inline QStringList StateWords(const QWidget* pWidget) {
    QStringList words;
    words << (pWidget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    words << (pWidget->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
        words << (pButton->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    } else if (const auto* pCombo = qobject_cast<const QComboBox*>(pWidget)) {
        words << QStringLiteral("index=%1").arg(pCombo->currentIndex());
    } else if (const auto* pSlider = qobject_cast<const QSlider*>(pWidget)) {
        words << QStringLiteral("value=%1").arg(pSlider->value())
              << QStringLiteral("range=%1..%2").arg(pSlider->minimum()).arg(pSlider->maximum());
    } else if (const auto* pSpin = qobject_cast<const QDoubleSpinBox*>(pWidget)) {
        words << QStringLiteral("value=%1").arg(pSpin->textFromValue(pSpin->value()))
              << QStringLiteral("range=%1..%2")
                     .arg(pSpin->textFromValue(pSpin->minimum()), pSpin->textFromValue(pSpin->maximum()));
    } else if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget)) {
        words << QStringLiteral("text=%1").arg(pLabel->text());
    }
    return words;
}

// Empty when every word of pszExpected is among the widget's; else what it has.
inline std::string MissingStateWords(const QWidget* pWidget, const char* pszExpected) {
    const QStringList have = StateWords(pWidget);
    for (const QString& strWord :
         QString::fromUtf8(pszExpected).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!have.contains(strWord)) {
            return have.join(QLatin1Char(' ')).toStdString();
        }
    }
    return std::string();
}

} // namespace cfgpanel_tests
