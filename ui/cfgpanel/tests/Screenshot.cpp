// SaveScreenshot: the widget grabbed and saved into the build tree when its folder can be written.
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace cfgpanel_tests {

void SaveScreenshot(QWidget* pWidget, const QString& strName) {
    pWidget->show();
    QApplication::processEvents();
    const QPixmap shot = pWidget->grab();
    EXPECT_FALSE(shot.isNull());
    const QString strFolder = QStringLiteral(KRN_SCREENSHOT_DIR);
    QDir().mkpath(strFolder);
    if (!QFileInfo(strFolder).isWritable()) {
        return;
    }
    EXPECT_TRUE(shot.save(strFolder + QLatin1Char('/') + strName + QStringLiteral(".png")));
}

} // namespace cfgpanel_tests
