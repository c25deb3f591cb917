// The untyped interface of an XML store: life of the document, navigation by node, saved
// positions, copies of nodes between stores, and the current node's text as an integer or length.
#pragma once

struct XmlStorePosition;

class XmlStoreRoot {
public:
    virtual ~XmlStoreRoot() = default;

    virtual bool Initialize() = 0;
    virtual void Uninitialize() = 0;
    // Deletes a store made with new.
    virtual void Destroy() = 0;

    virtual bool GoRoot() = 0;
    virtual bool GoParent() = 0;
    virtual bool GoFirstChild() = 0;
    virtual bool GoNextSibling() = 0;
    virtual bool GoNextMatch() = 0;
    virtual int GetNameLength() = 0;

    // Succeed only when pOther is an XML store of the same implementation.
    virtual bool AppendCopy(XmlStoreRoot* pOther) = 0;
    virtual bool ReplaceWithCopy(XmlStoreRoot* pOther) = 0;
    virtual bool RemoveNode() = 0;

    // A new record the caller owns, or null.
    virtual XmlStorePosition* SavePosition() = 0;
    virtual void FreePosition(XmlStorePosition* pPosition) = 0;
    virtual void RestorePosition(XmlStorePosition* pPosition) = 0;

    virtual bool SetInt(int iValue) = 0;
    virtual int GetTextLength() = 0;
    virtual int GetInt(int iDefault) = 0;
    virtual void ShowCurrent() = 0;
};
