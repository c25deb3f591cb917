// UseBrandFont: the bundled face made the application's font.
#include "tools/standins/pluginhost/BrandFont.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

namespace pluginhost {

// The face the file holds, not merely its family: a family name alone at normal weight would
// give the system's regular face of the same family in place of the bundled one.
bool UseBrandFont(const QString& fileName) {
    if (fileName.isEmpty()) {
        return false;
    }
    QFile file(QStringLiteral(":/fonts/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray data = file.readAll();
    const int iFont = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = iFont < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(iFont);
    const QRawFont face(data, 12);
    if (families.isEmpty() || !face.isValid()) {
        return false;
    }
    QFont font(families.front());
    font.setPointSizeF(QApplication::font().pointSizeF());
    font.setWeight(face.weight());
    font.setStyle(face.style());
    QApplication::setFont(font);
    return true;
}

} // namespace pluginhost
