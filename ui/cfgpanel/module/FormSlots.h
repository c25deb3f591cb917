// Connecting a form's widgets to the module's "on_<object>_<signal>" slots, one form at a time.
#pragma once

class QObject;

// Connects each of the receiver's slots named "on_<object>_<signal>" whose object is the form's
// root or one of its children to that object's first signal of the name with matching arguments.
// Unlike QMetaObject::connectSlotsByName it passes over in silence the slots of forms that were
// not built, since one module class serves pages of several forms.
void ConnectFormSlots(QObject* pReceiver, QObject* pFormRoot);
