// ConnectFormSlots: each "on_<object>_<signal>" slot connected to the form object's matching signal.
#include "ui/cfgpanel/module/FormSlots.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

namespace {

QObject* FormObject(QObject* pFormRoot, const QByteArray& name) {
    const QString objectName = QString::fromLatin1(name);
    if (pFormRoot->objectName() == objectName) {
        return pFormRoot;
    }
    return pFormRoot->findChild<QObject*>(objectName);
}

// The sender's first signal of the name whose arguments the slot takes; an invalid method when
// there is none.
QMetaMethod MatchingSignal(const QObject* pSender, const QByteArray& signalName, const QMetaMethod& slot) {
    const QMetaObject* pMeta = pSender->metaObject();
    for (int i = 0; i < pMeta->methodCount(); ++i) {
        const QMetaMethod signal = pMeta->method(i);
        if (signal.methodType() == QMetaMethod::Signal && signal.name() == signalName &&
            QMetaObject::checkConnectArgs(signal, slot)) {
            return signal;
        }
    }
    return {};
}

} // namespace

void ConnectFormSlots(QObject* pReceiver, QObject* pFormRoot) {
    const QMetaObject* pMeta = pReceiver->metaObject();
    for (int i = 0; i < pMeta->methodCount(); ++i) {
        const QMetaMethod slot = pMeta->method(i);
        // A slot with default arguments has clones for the shorter forms: the full one is enough.
        if (slot.methodType() != QMetaMethod::Slot || (slot.attributes() & QMetaMethod::Cloned) != 0) {
            continue;
        }
        const QByteArray name = slot.name();
        const int iSplit = name.lastIndexOf('_');
        if (!name.startsWith("on_") || iSplit <= 3) {
            continue;
        }
        QObject* pSender = FormObject(pFormRoot, name.mid(3, iSplit - 3));
        if (pSender == nullptr) {
            continue;
        }
        const QMetaMethod signal = MatchingSignal(pSender, name.mid(iSplit + 1), slot);
        if (signal.isValid()) {
            QObject::connect(pSender, signal, pReceiver, slot, Qt::UniqueConnection);
        }
    }
}
