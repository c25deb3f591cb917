// A saved position of an XML store, put back and freed when the scope ends (also when an exception
// leaves it), so a walk that moves the store hands it back where it found it.
#pragma once

#include "support/xmlstore/XmlStorePosition.h"
#include "support/xmlstore/XmlStoreRoot.h"

class CScopedStorePosition {
public:
    explicit CScopedStorePosition(XmlStoreRoot& store) : m_Store(store), m_pPosition(store.SavePosition()) {}
    ~CScopedStorePosition() {
        if (m_pPosition != nullptr) {
            m_Store.RestorePosition(m_pPosition);
            m_Store.FreePosition(m_pPosition);
        }
    }
    CScopedStorePosition(const CScopedStorePosition&) = delete;
    CScopedStorePosition& operator=(const CScopedStorePosition&) = delete;

    // Back to the saved position now; the position stays saved.
    void Restore() {
        if (m_pPosition != nullptr) {
            m_Store.RestorePosition(m_pPosition);
        }
    }

private:
    XmlStoreRoot& m_Store;
    XmlStorePosition* m_pPosition;
};
