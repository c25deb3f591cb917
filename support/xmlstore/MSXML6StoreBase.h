// The navigation half of the XML store: creates and releases the document, moves the position,
// saves and restores positions, removes and copies nodes, and reads or writes the current node's
// text as an integer.
#pragma once

#include "support/xmlstore/MSXML6Root.h"
#include "support/xmlstore/XmlStorePosition.h"
#include "support/xmlstore/XmlStoreRoot.h"

class MSXML6StoreBase : public virtual XmlStoreRoot, public virtual MSXML6Root {
public:
    MSXML6StoreBase();
    ~MSXML6StoreBase() override;

    bool Initialize() override;
    void Uninitialize() override;
    void Destroy() override;
    bool GoRoot() override;
    bool GoParent() override;
    bool GoFirstChild() override;
    bool GoNextSibling() override;
    bool GoNextMatch() override;
    int GetNameLength() override;
    bool AppendCopy(XmlStoreRoot* pOther) override;
    bool ReplaceWithCopy(XmlStoreRoot* pOther) override;
    bool RemoveNode() override;
    XmlStorePosition* SavePosition() override;
    void FreePosition(XmlStorePosition* pPosition) override;
    void RestorePosition(XmlStorePosition* pPosition) override;
    bool SetInt(int iValue) override;
    int GetTextLength() override;
    int GetInt(int iDefault) override;
    // A debugging aid: the message box it stood for is written as a line, never shown.
    void ShowCurrent() override;

private:
    // The other object's navigation half when it is a store of this kind with a current node.
    static MSXML6StoreBase* StoreWithCurrentNode(XmlStoreRoot* pOther);
};
