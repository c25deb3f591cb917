// Which emitter paths the sink loads: only files directly inside the emitter folder.
#include <gtest/gtest.h>

#include "support/diagsink/DiagSinkEmitter.h"

namespace {

TEST(DiagSinkEmitterPathTest, OnlyFilesDirectlyInTheEmitterFolderArePermitted) {
    std::u16string folder;
    // Stops the test on failure, since most paths below are built from this folder.
    ASSERT_TRUE(GetDiagEmitterFolder(folder));
    // Several cases spell this folder out as literals, so they only probe its edges while it has
    // exactly this value.
    EXPECT_EQ(folder, u"C:\\Program Files\\Common Files\\Morvaleen\\Diagnostics\\");

    struct Case {
        std::u16string path;
        bool permitted;
    };
    // The prefix match ignores case and includes the closing backslash, so "DiagnosticsX\" fails
    // at the X. The remainder must be a bare name: "..\evil.dll" falls to its backslash, ".." to
    // the name comparison.
    const Case cases[] = {
        {folder + u"orvemit.dll", true},
        {u"c:\\program files\\common files\\morvaleen\\diagnostics\\orvemit.dll", true},
        {u"orvemit.dll", false},
        {u"", false},
        {folder, false},
        {folder + u"..\\evil.dll", false},
        {folder + u"sub\\orvemit.dll", false},
        {folder + u"sub/orvemit.dll", false},
        {folder + u"..", false},
        {u"C:\\Temp\\orvemit.dll", false},
        {u"C:\\Program Files\\Common Files\\Morvaleen\\DiagnosticsX\\orvemit.dll", false},
        {u"\\\\server\\share\\orvemit.dll", false},
    };
    for (const Case& test : cases) {
        // Narrowing each unit for the message works because the paths are ASCII.
        EXPECT_EQ(IsPermittedDiagEmitterPath(test.path), test.permitted)
            << std::string(test.path.begin(), test.path.end());
    }
}

} // namespace
