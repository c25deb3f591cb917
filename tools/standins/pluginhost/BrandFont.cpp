#include "tools/standins/pluginhost/BrandFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace pluginhost {

bool UseBrandFont(const QString& fileName) {
    if (fileName.isEmpty()) {
        return false;
    }
    const int iFont = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + fileName);
    const QStringList families = iFont < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(iFont);
    if (families.isEmpty()) {
        return false;
    }
    QFont font(families.front());
    font.setPointSizeF(QApplication::font().pointSizeF());
    QApplication::setFont(font);
    return true;
}

} // namespace pluginhost
