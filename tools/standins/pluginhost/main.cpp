// pluginhost [--simulate] [--driver-key <instance>] [--screenshot <folder>] [--print]
//
// The host of the scanner panel's plug-in mode: takes the scanner whose driver key is <instance>
// (the first installed scanner without it) in the prefix (KRN_PREFIX), creates the in-process HAL
// the key names (INPROC_CLSID) and opens it on the scanner's HAL service class (HAL_CLSID), loads
// the panel module from where the HAL's UI-module face names it, hands it the HAL, and shows the
// module's configuration, document-handling and image pages in tabs under its header, style sheet
// and brand font. Closing the window (or Ctrl-C) unloads the module and closes the HAL.
//   --simulate    plugs a simulated scanner into a prefix of the host's own and installs the stack
//                 for it (the HAL service, the raster memory manager, the in-process HAL and the
//                 panel beside it), as the driver installation does; all of it goes at the end.
//   --screenshot  writes each page as <folder>/<n>-<page>.png and ends instead of showing the
//                 window (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise).
//   --print       prints "<page> <label> <text>" for the pages' named labels, "tab <page> <name>" for
//                 the tabs, "font <family>, <style>" for the face the application font resolves
//                 to, then "end".
// Exits 0 (also when Ctrl-C closes the window); 1 when no scanner or driver key is there, the
// prefix's registry cannot be read or the stack cannot be set up; 2 for bad arguments, no display,
// or a picture folder that cannot be made or written (told before anything is started); 3 when
// the HAL cannot be created or the open is refused; 4 when the panel does not load.
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNPipeline.h"
#include "platform/core/prefix.h"
#include "platform/core/sqlite_connection.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/scannerstack/InprocHal.h"
#include "tools/scannerstack/InstalledScanner.h"
#include "tools/scannerstack/OutputFolder.h"
#include "tools/scannerstack/SimulatedScanner.h"
#include "tools/scannerstack/StackInstallation.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/standins/pluginhost/BrandFont.h"
#include "tools/standins/pluginhost/PanelModule.h"
#include "tools/standins/pluginhost/PanelWindow.h"
#include "tools/standins/pluginhost/QuitSignals.h"

namespace {

using pluginhost::PanelModule;
using pluginhost::PanelWindow;
using scannerstack::InprocHal;
using scannerstack::InstalledScanner;

constexpr int kNoScanner = 1;
constexpr int kBadArguments = 2;
constexpr int kOpenRefused = 3;
constexpr int kNoPanel = 4;

struct Options {
    bool bSimulate = false;
    std::u16string strDriverKey;
    std::string strScreenshots;
    bool bPrint = false;
};

int Fail(int iExit, const std::string& strReason) {
    std::fprintf(stderr, "pluginhost: %s\n", strReason.c_str());
    return iExit;
}

int Usage(const std::string& strReason) {
    std::fprintf(stderr,
                 "pluginhost: %s\nusage: pluginhost [--simulate] [--driver-key <instance>] "
                 "[--screenshot <folder>] [--print]\n",
                 strReason.c_str());
    return kBadArguments;
}

std::optional<std::string> Parse(int argc, char** argv, Options* pOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string strName = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strName == "--simulate") {
            pOptions->bSimulate = true;
        } else if (strName == "--print") {
            pOptions->bPrint = true;
        } else if (strName == "--driver-key" && bHasValue && *argv[i + 1] != '\0') {
            pOptions->strDriverKey = platform::Utf8ToUtf16(argv[++i]);
        } else if (strName == "--screenshot" && bHasValue && *argv[i + 1] != '\0') {
            pOptions->strScreenshots = argv[++i];
        } else {
            return "unknown or incomplete option " + strName;
        }
    }
    return std::nullopt;
}

bool IsSet(const char* pszVariable) {
    const char* pszValue = std::getenv(pszVariable);
    return pszValue != nullptr && *pszValue != '\0';
}

// Pictures need no display; a window does.
bool HasDisplay(const Options& options) {
    return !options.strScreenshots.empty() || IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") ||
           IsSet("WAYLAND_DISPLAY");
}

// Pictures under the offscreen platform; Qt's runtime folder stays inside the prefix unless one
// is set.
void PrepareQtEnvironment(const Options& options) {
    if (!options.strScreenshots.empty()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string strRuntime = platform::PrefixFolder() + "/qt-runtime";
        ::mkdir(strRuntime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", strRuntime.c_str(), 1);
    }
}

std::optional<InstalledScanner> FindScanner(const std::u16string& strDriverKey, std::string* pstrError) {
    for (const InstalledScanner& scanner : scannerstack::InstalledScanners()) {
        if (strDriverKey.empty() || scanner.driverKey == strDriverKey) {
            return scanner;
        }
    }
    // A registry that cannot be read lists no scanner: say what is wrong with it.
    if (std::string strProblem = platform::PrefixDatabaseProblem(); !strProblem.empty()) {
        *pstrError = std::move(strProblem);
    } else {
        *pstrError = strDriverKey.empty() ? "no scanner with a HAL service and an in-process HAL is installed"
                                          : "no driver key " + platform::Utf16ToUtf8(strDriverKey) +
                                                " names a HAL service and an in-process HAL";
    }
    return std::nullopt;
}

// The panel's file as the HAL's UI-module face names it (a path in the prefix); empty when the
// HAL has no such face or names nothing.
std::u16string PanelPath(IKRNHAL* pHAL) {
    IKRNUIModule* pUIModule = nullptr;
    if (FAILED(pHAL->QueryInterface(IID_IKRNUIModule, reinterpret_cast<void**>(&pUIModule)))) {
        return {};
    }
    BSTR strPath = nullptr;
    std::u16string path;
    if (SUCCEEDED(pUIModule->DLLPath(&strPath)) && strPath != nullptr) {
        path.assign(strPath, SysStringLen(strPath));
    }
    SysFreeString(strPath);
    pUIModule->Release();
    return path;
}

void Say(const std::string& strLine) {
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

// Into the folder tried before anything was started.
int WritePictures(PanelWindow& window, const std::string& strFolder) {
    for (int i = 0; i < window.PageCount(); ++i) {
        const QString file = QDir(QString::fromStdString(strFolder))
                                 .filePath(QString::number(i) + '-' + window.PageKind(i) + ".png");
        if (!window.SavePicture(i, file)) {
            return Fail(kBadArguments, "cannot write " + file.toStdString());
        }
        Say("screenshot " + file.toStdString());
    }
    return 0;
}

// The module on the opened HAL, shown until the window is closed or its pictures are written.
int ShowPanel(QApplication& app, const InstalledScanner& scanner, InprocHal& hal, const Options& options) {
    const std::u16string panelPath = PanelPath(hal.HAL());
    if (panelPath.empty()) {
        return Fail(kNoPanel, "the in-process HAL names no panel module");
    }
    std::string strError;
    std::unique_ptr<PanelModule> module =
        PanelModule::Load(QString::fromStdString(platform::ToHostPath(panelPath)), &strError);
    if (module == nullptr) {
        return Fail(kNoPanel,
                    "the panel " + platform::Utf16ToUtf8(panelPath) + " does not load: " + strError);
    }
    QString guid = QString::fromStdU16String(scanner.halClass);
    module->Base().setGuid(guid);
    module->Base().setModule_Instance(hal.HAL());
    module->Scanner().pokeScanner(module->Scanner().getDisplayName());
    const QString fontFile = module->Scanner().getFontFileName();
    if (!pluginhost::UseBrandFont(fontFile)) {
        std::fprintf(stderr, "pluginhost: the panel lacks its font :/fonts/%s; the default font stays\n",
                     fontFile.toStdString().c_str());
    }
    int iExit = 0;
    {
        PanelWindow window(*module);
        window.show();
        QApplication::processEvents();
        if (options.bPrint) {
            for (const std::string& strLine : window.LabelTexts()) {
                Say(strLine);
            }
            for (const std::string& strLine : window.TabTexts()) {
                Say(strLine);
            }
            const QFontInfo font(QApplication::font());
            Say("font " + font.family().toStdString() + ", " + font.styleName().toStdString());
            Say("end");
        }
        if (!options.strScreenshots.empty()) {
            iExit = WritePictures(window, options.strScreenshots);
        } else {
            const pluginhost::QuitSignals quitSignals;
            iExit = app.exec();
        }
    }
    // The window gave the pages back: the module deletes them as it goes.
    module.reset();
    return iExit;
}

int Run(int argc, char** argv, const Options& options) {
    std::string strError;
    const std::optional<InstalledScanner> scanner = FindScanner(options.strDriverKey, &strError);
    if (!scanner) {
        return Fail(kNoScanner, strError);
    }
    PrepareQtEnvironment(options);
    QApplication app(argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return Fail(kNoScanner, "COM cannot start");
    }
    int iExit = 0;
    {
        std::unique_ptr<InprocHal> hal = InprocHal::Open(*scanner, &strError);
        iExit = hal == nullptr ? Fail(kOpenRefused, strError) : ShowPanel(app, *scanner, *hal, options);
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    return iExit;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<std::string> error = Parse(argc, argv, &options)) {
        return Usage(*error);
    }
    // What the command line asks for is checked before anything is started.
    if (!HasDisplay(options)) {
        return Usage("no display: give --screenshot <folder> for pictures of the pages");
    }
    std::string strError;
    std::vector<std::string> madeFolders;
    if (!options.strScreenshots.empty() &&
        !scannerstack::PrepareOutputFolder(options.strScreenshots, &strError, &madeFolders)) {
        return Fail(kBadArguments, strError);
    }
    std::unique_ptr<scannerstack::SimulatedScanner> simulated;
    if (options.bSimulate) {
        const scannerstack::BuiltStack built{KRN_BUILT_SCANNERSIM, KRN_BUILT_SCANLLD,   KRN_BUILT_INSTALLER,
                                             KRN_BUILT_HALSVC,     KRN_BUILT_HALINPROC, KRN_BUILT_RASTERMM,
                                             KRN_BUILT_CFGPANEL,   KRN_BUILT_TWAINDS};
        simulated = scannerstack::SimulatedScanner::Start(
            {built.simulator, built.driver, "pluginhost", "5&PLUGINHOST&0&1", {}, built.installer},
            &strError);
        if (simulated == nullptr || !scannerstack::InstallStack(built, simulated->DevicePath(), &strError)) {
            scannerstack::RemoveMadeFolders(madeFolders);
            return Fail(kNoScanner, strError);
        }
    }
    const int iExit = Run(argc, argv, options);
    if (simulated != nullptr) {
        scannerstack::StopService();
    }
    // A run that wrote no picture leaves no folder behind.
    if (iExit != 0) {
        scannerstack::RemoveMadeFolders(madeFolders);
    }
    return iExit;
}
