// The working copy holds every top-level node in order and stands alone; a store without document element
// copies nothing.
#include <gtest/gtest.h>

#include <string>

#include "lld/settings/model/SettingsDocumentStore.h"
#include "support/xmlstore/MSXML6Root.h"

namespace {

// Checks how one document store copies another by comparing serialized texts, with a marker
// standing in for a store that yields none. One test edits the copy and looks at the source again;
// the other copies from stores without a document element.
std::u16string DocumentText(CSettingsDocumentStore& store) {
    CComBSTR text;
    return store.GetDocumentXML(text) ? std::u16string(BstrView(text)) : u"<no text>";
}

TEST(SettingsDocumentStore, CopyHoldsEveryTopLevelNodeInOrderAndStandsAlone) {
    CSettingsDocumentStore source;
    ASSERT_TRUE(source.LoadXML(u"<!--before--><?keep it?><Scanner A=\"1\"><B>t &amp; u</B><C/></Scanner>"
                               u"<!--after-->"));
    const std::u16string original = DocumentText(source);

    CSettingsDocumentStore copy;
    // The target already holds a document, so the copy has to replace it rather than add to it.
    ASSERT_TRUE(copy.LoadXML(u"<Other/>"));
    ASSERT_TRUE(copy.LoadCopyOf(source));
    EXPECT_EQ(DocumentText(copy), original);

    ASSERT_TRUE(copy.SelectNode(u"//B"));
    ASSERT_TRUE(copy.SetText(u"changed"));
    ASSERT_TRUE(copy.SelectNode(u"//C"));
    ASSERT_TRUE(copy.RemoveNode());
    EXPECT_EQ(DocumentText(source), original) << "the copy shares no node with its source";
}

TEST(SettingsDocumentStore, NothingIsCopiedFromAStoreWithoutDocumentElement) {
    CSettingsDocumentStore never;
    CSettingsDocumentStore refused;
    EXPECT_FALSE(refused.LoadXML(u"<!--only a comment-->"));
    // One source was never loaded, the other refused its text. Either way the copy fails and still
    // empties its target, so a caller cannot fall back on the old document.
    for (CSettingsDocumentStore* pSource : {&never, &refused}) {
        EXPECT_FALSE(pSource->HasDocumentElement());
        CSettingsDocumentStore copy;
        ASSERT_TRUE(copy.LoadXML(u"<Old/>"));
        ASSERT_TRUE(copy.HasDocumentElement());
        EXPECT_FALSE(copy.LoadCopyOf(*pSource));
        EXPECT_FALSE(copy.HasDocumentElement()) << "the store's old document is gone";
    }
}

} // namespace
