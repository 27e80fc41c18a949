// platformRequest: the question, the browser start and the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "platform/net/PlatformRequest.h"
#include "platform/shell/MIDlet.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/IdleMidlet.h"
#include "wince/wince_files.h"
#include "wince/wince_shell.h"

namespace {

// Follows platformRequest from the question to its outcome: a browser started with the URL, a
// recorded link, or the game window brought back. Each test sets the answer and the shell mode
// first, then calls request(). The return value is false on all these roads, so the tests look at
// side effects instead: the script's argument file, the link list and the window state. The shell
// settings are shared by the process, which is why TearDown resets them.
class NetPlatformRequestTest : public RuntimeFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tv-link-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        ASSERT_TRUE(WinceSetDeviceRoot((base / "device").c_str()));
        script = base / "browser.sh";
        std::ofstream(script) << "#!/bin/sh\necho \"$#\" > \"$0.tmp\"\nfor a in \"$@\"; do echo \"$a\" >> \"$0.tmp\"; done\n"
                                 "mv \"$0.tmp\" \"$0.args\"\n";
        ::chmod(script.c_str(), 0700);
        SetForegroundWindow(WinceMainWindow());
        RuntimeFixture::SetUp();
    }
    void TearDown() override {
        RuntimeFixture::TearDown();
        WinceSetMessageBoxAnswer(IDNO);
        WinceSetShellHeadless(true);
        WinceSetBrowserCommand(nullptr);
        WinceSetMessageBoxPresenter(nullptr);
        SetForegroundWindow(WinceMainWindow());
        std::filesystem::remove_all(base);
    }
    // Clears anything left pending by creating the midlet, so that platformRequest starts without
    // an exception.
    bool request(const std::string& url) {
        IdleMIDlet* midlet = newObject<IdleMIDlet>();
        EXPECT_NE(midlet, nullptr);
        clearPendingException();
        return midlet->platformRequest(newStringFromCString(url.c_str()));
    }
    std::string links() {
        std::ifstream in(base / "device" / "opened-links.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::path base, script;
};

std::u16string g_question, g_title;
UINT g_type = 0;
bool g_minimisedWhileAsking = false;
// Presenter in place of the message box. It notes the window state during the call, because the
// game must already be minimised while the question is up, with the main window as owner.
int answerYes(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    g_question = text;
    g_title = caption;
    g_type = type;
    g_minimisedWhileAsking = IsIconic(WinceMainWindow()) && owner == WinceMainWindow();
    return IDYES;
}

TEST_F(NetPlatformRequestTest, YesStartsTheBrowserWithTheWholeUrl) {
    WinceSetMessageBoxPresenter(answerYes);
    WinceSetShellHeadless(false);
    WinceSetBrowserCommand(script.c_str());
    // Quotes, a semicolon, $(x) and & would be split or expanded by a shell, and the 400
    // characters of padding would show a cut. The recorded "1" proves that the URL arrived as one
    // argument.
    std::string url = "https://example.com/promo?game=quillmoor&ref=a'b\"c;$(x)&pad=" + std::string(400, 'x');
    EXPECT_FALSE(request(url));
    EXPECT_EQ(g_question, u"Do you want to connect to the Internet?");
    EXPECT_EQ(g_title, u"Quillmoor");
    EXPECT_EQ(g_type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(g_minimisedWhileAsking);
    auto args = std::filesystem::path(script.string() + ".args");
    // The browser runs as a separate process, so its file is awaited for up to 200 times 10 ms,
    // about two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args);
    std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, "1\n" + url + "\n");
    EXPECT_TRUE(IsIconic(WinceMainWindow())) << "the game stays minimised";
}

TEST_F(NetPlatformRequestTest, NoBringsTheWindowBackAndStartsNothing) {
    WinceSetMessageBoxAnswer(IDNO);
    EXPECT_FALSE(request("http://example.com/"));
    EXPECT_EQ(GetForegroundWindow(), WinceMainWindow());
    EXPECT_FALSE(IsIconic(WinceMainWindow()));
    EXPECT_EQ(links(), "");
}

// With the answer yes in headless mode the link goes to opened-links.txt. A URL with a space and
// the file: and javascript: schemes leave no line there, so one entry remains from four requests.
TEST_F(NetPlatformRequestTest, HeadlessYesRecordsTheLinkAndRefusesBadOnes) {
    WinceSetMessageBoxAnswer(IDYES);
    EXPECT_FALSE(request("http://example.com/a"));
    EXPECT_FALSE(request("http://example.com/a b"));
    EXPECT_FALSE(request("file:///etc/passwd"));
    EXPECT_FALSE(request("javascript:alert(1)"));
    EXPECT_EQ(links(), "http://example.com/a\n");
}

}  // namespace
