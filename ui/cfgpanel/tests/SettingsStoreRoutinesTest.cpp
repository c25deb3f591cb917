// The store edits every page makes, on a small document; each keeps the caller's position.
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"
#include "PanelTestSupport.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace cfgpanel_tests {
namespace {

// Each branch serves one group of tests. A/Enum starts with x current, y excluded and z explicitly
// not current. B carries an ID and a Type over two C elements, of which only the first has
// DependsOnValue. R holds a range with a negative minimum.
constexpr char16_t kDocument[] =
    u"<Scanner><A><Enum><Value IsCurrent=\"true\">x</Value><Value Excluded=\"true\">y</Value>"
    u"<Value IsCurrent=\"false\">z</Value></Enum></A>"
    u"<B ID=\"b1\" Type=\"t\"><C DependsOnValue=\"d\"><Value>v</Value></C><C><Value>w</Value></C></B>"
    u"<R><Range><Value Minimum=\"-1\" Maximum=\"2500\" Step=\"1\">400</Value></Range></R></Scanner>";

class StoreRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Store.LoadXML(kDocument));
        // Every test starts with the root as its context, so one that needs another position
        // selects it first.
        ASSERT_TRUE(m_Store.GoRoot());
    }

    // Checks run on this serialized copy, so looking up paths in it can't move the position of
    // m_Store.
    std::u16string Xml() {
        std::u16string strXml;
        m_Store.GetDocumentXML(strXml);
        return strXml;
    }

    std::u16string ContextName() {
        std::u16string strName;
        m_Store.GetContextName(strName);
        return strName;
    }

    MSXML6StoreSTL m_Store;
};

TEST_F(StoreRoutines, SelectEnumValueLeavesExactlyTheChosenValuesCurrent) {
    // B lies outside the edited Enum, so a position moved to a Value or back to the root would
    // show up below.
    m_Store.SelectNode(u"/Scanner/B");
    EXPECT_TRUE(SelectEnumValue(&m_Store, u"/Scanner/A/Enum/Value", u"/Scanner/A/Enum/Value[.=\"z\"]"));
    EXPECT_EQ(ContextName(), u"B") << "the caller's position stays";
    const std::u16string strXml = Xml();
    EXPECT_EQ(CountAt(strXml, u"/Scanner/A/Enum/Value[@IsCurrent=\"true\"]"), 1);
    EXPECT_EQ(TextAt(strXml, u"/Scanner/A/Enum/Value[@IsCurrent=\"true\"]"), u"z");
    EXPECT_EQ(CountAt(strXml, u"/Scanner/A/Enum/Value[@Excluded=\"true\"]"), 0);

    // A value path that matches nothing clears the marks all the same and reports it.
    EXPECT_FALSE(SelectEnumValue(&m_Store, u"/Scanner/A/Enum/Value", u"/Scanner/A/Enum/Value[.=\"q\"]"));
    EXPECT_EQ(CountAt(Xml(), u"/Scanner/A/Enum/Value[@IsCurrent=\"true\"]"), 0);
    // This depends on the failed selection above having already removed the last mark: the result
    // tells whether there was a mark to clear.
    EXPECT_FALSE(ClearCurrentMarks(&m_Store, u"/Scanner/A/Enum/Value")) << "nothing left to clear";
}

TEST_F(StoreRoutines, TextsCountsAndRangeValues) {
    EXPECT_TRUE(SetNodesText(&m_Store, u"/Scanner/B/C/Value", u"n"));
    EXPECT_EQ(CountAt(Xml(), u"/Scanner/B/C/Value[.=\"n\"]"), 2);
    EXPECT_FALSE(SetNodesText(&m_Store, u"/Scanner/Nothing", u"n"));

    // Only direct children count. A null name takes children of any name, so B gives its two C
    // elements, while "Value" under B gives 0 because those are grandchildren.
    EXPECT_EQ(CountChildElements(&m_Store, u"/Scanner/A/Enum", u"Value"), 3);
    EXPECT_EQ(CountChildElements(&m_Store, u"/Scanner/B", nullptr), 2);
    EXPECT_EQ(CountChildElements(&m_Store, u"/Scanner/B", u"Value"), 0);
    EXPECT_EQ(CountChildElements(&m_Store, u"/Scanner/Nothing", u"Value"), 0);

    // A value is written inside the range's limits, negative ones included.
    ASSERT_TRUE(m_Store.SelectNode(u"/Scanner/R/Range/Value"));
    // The clamp works on the selected node, which stays selected for GetText: 2519 comes down to
    // 2500, -7 comes up to -1 and 1200 passes unchanged. Only the first pair names its type, and
    // the other braces convert to it.
    for (const auto& [llValue, strText] :
         {std::pair<long long, std::u16string>{2519, u"2500"}, {-7, u"-1"}, {1200, u"1200"}}) {
        EXPECT_TRUE(SetRangeValueClamped(&m_Store, llValue));
        std::u16string strWritten;
        m_Store.GetText(strWritten);
        EXPECT_EQ(strWritten, strText) << llValue;
    }
}

TEST_F(StoreRoutines, BuildNodeXPathQualifiesEachStep) {
    ASSERT_TRUE(m_Store.SelectNode(u"/Scanner/B/C[2]/Value"));
    // Steps carry no position, so C[2] becomes plain C. In this path only the last step states a
    // missing DependsOnValue, as not(@DependsOnValue).
    EXPECT_EQ(BuildNodeXPath(&m_Store, false, true, true, true),
              u"/Scanner/B[@ID=\"b1\"][@Type=\"t\"]/C/Value[not(@DependsOnValue)]");
    EXPECT_EQ(BuildNodeXPath(&m_Store, true, false, false, false), u"/Scanner/B/C/Value[.=\"w\"]");
    EXPECT_EQ(ContextName(), u"Value");

    ASSERT_TRUE(m_Store.SelectNode(u"/Scanner/B/C[1]"));
    const std::u16string strPath = BuildNodeXPath(&m_Store, false, true, true, true);
    EXPECT_EQ(strPath, u"/Scanner/B[@ID=\"b1\"][@Type=\"t\"]/C[@DependsOnValue=\"d\"]");
    // The built path must lead back to a single node: the DependsOnValue condition leaves out the
    // second C.
    EXPECT_EQ(CountAt(kDocument, strPath), 1);
}

} // namespace
} // namespace cfgpanel_tests
