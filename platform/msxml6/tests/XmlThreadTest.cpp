// DOM calls on threads side by side: each of four threads loads, edits and serialises documents of
// its own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "XmlTestSupport.h"
#include "platform/text/unicode.h"

namespace {

using namespace xml_test;

// Distinct documents on distinct threads share nothing but libxml2 itself.
TEST(XmlThreads, DistinctDocumentsOnDistinctThreads) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const std::u16string id = platform::Utf8ToUtf16(std::to_string(t));
            for (int i = 0; i < 100; ++i) {
                XmlDocument document;
                XmlDocument::Create(document);
                if (document.LoadXml(u"<r><i n=\"" + id + u"\">x</i><i/></r>") != S_OK) {
                    ++failures;
                    continue;
                }
                XmlNode root;
                document.GetDocumentElement(root);
                XmlNodeList items;
                root.SelectNodes(u"i", items);
                XmlNode first;
                items.NextNode(first);
                root.RemoveChild(first);
                first.SetText(id);
                std::u16string xml;
                first.GetXml(xml);
                if (xml != u"<i n=\"" + id + u"\">" + id + u"</i>" || document.LoadXml(u"<bad") != S_FALSE) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
