// propsheethost [--driver-key <instance>] [--sheet <width>x<height>] [--screenshot <folder>]
//               [<command> ...]
//
// The property-sheet host's stand-in: opens the properties of the scanner whose driver key is
// <instance> ("0000") in the prefix (KRN_PREFIX): loads the library the key's CONFIG_UI names and
// lays out a sheet of <width>x<height> (420x340) with one page window per page. The commands come
// from the arguments, or one a line from standard input until it closes or "quit":
//   pages                      -> pages <count> <name>;<name>;...
//   activate <page>            -> activate <page> created|shown|refused
//   click <page> <objectName>  -> click <page> done|failed   (a button of the page, as a user would)
//   applyenabled               -> applyenabled 0|1
//   apply                      -> applied
//   ok | cancel                -> closed
//   reopen                     -> reopened (a new sheet after the last was closed)
//   geometry                   -> <window> <left> <top> <right> <bottom> lines, then "end"
//   screenshot <page>          -> screenshot <page> <file>|failed
// With --screenshot every page is saved as <folder>/page<N>.png when it is created. The sheet
// has no desktop: its windows are records; the pages' Qt windows run offscreen. Exits 0, 1 when
// the library cannot be loaded, 2 for bad arguments.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/KRNHALRemote.h"
#include "platform/core/prefix.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/user32/messages.h"
#include "tools/standins/propsheethost/PanelLibrary.h"
#include "tools/standins/propsheethost/PropertySheet.h"

namespace {

using propsheethost::PanelLibrary;
using propsheethost::PropertySheet;
using propsheethost::SheetSize;

struct Options {
    std::u16string strDriverKey = u"0000";
    SheetSize size;
    std::string strScreenshots;
    std::vector<std::string> commands;
};

int Usage(const std::string& reason) {
    std::fprintf(
        stderr,
        "propsheethost: %s\nusage: propsheethost [--driver-key <instance>] [--sheet <width>x<height>] "
        "[--screenshot <folder>] [<command> ...]\n",
        reason.c_str());
    return 2;
}

bool ParseSize(const std::string& text, SheetSize* pSize) {
    int iWidth = 0;
    int iHeight = 0;
    char cTail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &iWidth, &iHeight, &cTail) != 2 || iWidth < 100 ||
        iHeight < 100 || iWidth > 10000 || iHeight > 10000) {
        return false;
    }
    *pSize = SheetSize{iWidth, iHeight};
    return true;
}

std::optional<std::string> Parse(int argc, char** argv, Options* pOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string strName = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strName == "--driver-key" && bHasValue) {
            pOptions->strDriverKey = platform::Utf8ToUtf16(argv[++i]);
        } else if (strName == "--sheet" && bHasValue) {
            if (!ParseSize(argv[++i], &pOptions->size)) {
                return "bad sheet size " + std::string(argv[i]);
            }
        } else if (strName == "--screenshot" && bHasValue) {
            pOptions->strScreenshots = argv[++i];
        } else if (strName.rfind("--", 0) == 0) {
            return "unknown option " + strName;
        } else {
            pOptions->commands.push_back(strName);
        }
    }
    return std::nullopt;
}

// The pages' Qt windows have no display to go to; Qt's runtime folder stays inside the prefix.
void PrepareQtEnvironment() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string strRuntime = platform::PrefixFolder() + "/qt-runtime";
        ::mkdir(strRuntime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", strRuntime.c_str(), 1);
    }
}

// The host's message loop between commands: posted messages run, and the wait lets the pages'
// Qt events run through the panel's pump hook.
void PumpMessages(DWORD dwMilliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, dwMilliseconds, QS_ALLINPUT);
    MSG msg{};
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageW(&msg);
    }
}

class Host {
public:
    Host(PanelLibrary& library, const Options& options) : m_Library(library), m_Options(options) {
        m_pSheet = std::make_unique<PropertySheet>(library, options.size);
    }

    // One command; false for "quit".
    bool Run(const std::string& strLine) {
        std::istringstream words(strLine);
        std::string strCommand;
        words >> strCommand;
        if (strCommand.empty()) {
            return true;
        }
        if (strCommand == "quit") {
            return false;
        }
        if (strCommand == "pages") {
            std::string strNames;
            for (int i = 0; i < m_pSheet->PageCount(); ++i) {
                strNames += (i == 0 ? "" : ";") + platform::Utf16ToUtf8(m_pSheet->PageName(i));
            }
            Say("pages " + std::to_string(m_pSheet->PageCount()) + " " + strNames);
        } else if (strCommand == "activate") {
            int iPage = -1;
            words >> iPage;
            bool bCreated = false;
            const bool bShown = m_pSheet->Activate(iPage, &bCreated);
            if (bCreated && !m_Options.strScreenshots.empty()) {
                SavePicture(iPage, false);
            }
            Say("activate " + std::to_string(iPage) +
                (bShown ? (bCreated ? " created" : " shown") : " refused"));
        } else if (strCommand == "click") {
            int iPage = -1;
            std::string strObject;
            words >> iPage >> strObject;
            const bool bDone = m_Library.ClickHWPropPageControl != nullptr &&
                               m_Library.ClickHWPropPageControl(iPage, strObject.c_str()) != 0;
            Say("click " + std::to_string(iPage) + (bDone ? " done" : " failed"));
        } else if (strCommand == "applyenabled") {
            Say(std::string("applyenabled ") + (m_pSheet->IsApplyEnabled() ? "1" : "0"));
        } else if (strCommand == "apply") {
            m_pSheet->Apply();
            Say("applied");
        } else if (strCommand == "ok" || strCommand == "cancel") {
            if (strCommand == "ok") {
                m_pSheet->Apply();
            }
            m_pSheet->Close();
            Say("closed");
        } else if (strCommand == "reopen") {
            m_pSheet.reset();
            m_pSheet = std::make_unique<PropertySheet>(m_Library, m_Options.size);
            Say("reopened");
        } else if (strCommand == "geometry") {
            for (const std::string& strWindow : m_pSheet->Geometry()) {
                Say(strWindow);
            }
            Say("end");
        } else if (strCommand == "screenshot") {
            int iPage = -1;
            words >> iPage;
            SavePicture(iPage, true);
        } else {
            Say("unknown " + strCommand);
        }
        return true;
    }

private:
    void SavePicture(int iPage, bool bSay) {
        const std::string strFolder = m_Options.strScreenshots.empty() ? "." : m_Options.strScreenshots;
        const std::string strFile = strFolder + "/page" + std::to_string(iPage) + ".png";
        const bool bSaved = m_Library.SaveHWPropPagePicture != nullptr &&
                            m_Library.SaveHWPropPagePicture(iPage, strFile.c_str()) != 0;
        if (bSay) {
            Say("screenshot " + std::to_string(iPage) + " " + (bSaved ? strFile : std::string("failed")));
        }
    }

    static void Say(const std::string& strLine) {
        std::printf("%s\n", strLine.c_str());
        std::fflush(stdout);
    }

    PanelLibrary& m_Library;
    const Options& m_Options;
    std::unique_ptr<PropertySheet> m_pSheet;
};

// A line from standard input, the messages pumped while none has come; nothing at its end.
std::optional<std::string> NextLine(std::string* pBuffer) {
    for (;;) {
        const std::size_t end = pBuffer->find('\n');
        if (end != std::string::npos) {
            std::string strLine = pBuffer->substr(0, end);
            pBuffer->erase(0, end + 1);
            return strLine;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) {
            PumpMessages(10);
            continue;
        }
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (got <= 0) {
            if (pBuffer->empty()) {
                return std::nullopt;
            }
            std::string strLine;
            strLine.swap(*pBuffer);
            return strLine;
        }
        pBuffer->append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<std::string> error = Parse(argc, argv, &options)) {
        return Usage(*error);
    }
    PrepareQtEnvironment();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
        !krn_interfaces::RegisterKRNHALRemoting()) {
        std::fprintf(stderr, "propsheethost: COM cannot start\n");
        return 1;
    }
    int iExit = 0;
    {
        PanelLibrary library;
        std::string strError;
        if (!library.Load(options.strDriverKey, &strError)) {
            std::fprintf(stderr, "propsheethost: %s\n", strError.c_str());
            iExit = 1;
        } else {
            Host host(library, options);
            if (!options.commands.empty()) {
                for (const std::string& strCommand : options.commands) {
                    if (!host.Run(strCommand)) {
                        break;
                    }
                    PumpMessages(0);
                }
            } else {
                std::string strBuffer;
                while (std::optional<std::string> line = NextLine(&strBuffer)) {
                    if (!host.Run(*line)) {
                        break;
                    }
                }
            }
        }
    }
    CoUninitialize();
    return iExit;
}
