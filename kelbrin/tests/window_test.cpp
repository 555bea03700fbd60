// The window natives, called through the library's exports on real windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "import_hook.h"
#include "kelbrin_host.h"

using fake_jni::FakeJvm;
using fake_jni::Failing;

namespace {

// Keeps only the low 32 bits of the handle as a signed jint, the same way the getHwnd results
// below are compared.
jint toJava(HWND window) { return static_cast<jint>(reinterpret_cast<uintptr_t>(window)); }

// A top-level window of our own, destroyed with the object.
class TestWindow {
 public:
  TestWindow(const std::string& title, DWORD style = WS_OVERLAPPEDWINDOW) {
    // The lambda runs once per process, so the class is registered a single time and every later
    // TestWindow reuses its atom.
    static ATOM cls = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "KelbrinTestWindow";
      return RegisterClassA(&wc);
    }();
    // Position and size are fixed, so the topmost test can compare the rectangle before and after
    // the natives run.
    window_ = CreateWindowExA(0, MAKEINTATOM(cls), title.c_str(), style, 100, 120, 300, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    // Shows the window without activating it, so a test window doesn't take focus from the one in
    // front.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  ~TestWindow() { DestroyWindow(window_); }
  HWND handle() const { return window_; }
  // The 512-byte buffer holds every title these tests make; a longer title would come back cut to
  // 511 bytes.
  std::string title() const {
    char text[512] = "";
    GetWindowTextA(window_, text, sizeof text);
    return text;
  }

 private:
  HWND window_;
};

// The process id keeps these titles from matching windows of another test process running at the
// same time, e.g. pid 4242 and "short" give "KelbrinTest-4242-short".
std::string unique(const char* what) {
  return "KelbrinTest-" + std::to_string(GetCurrentProcessId()) + "-" + what;
}

class WindowTest : public testing::Test {
 protected:
  // Every Java string the natives took from the fake JVM must have been released by the end of
  // each test.
  void TearDown() override { EXPECT_EQ(jvm.unreleasedStrings(), 0); }

  FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  jclass cls = nullptr;  // the natives are static; they don't use their class
};

TEST_F(WindowTest, GetHwndFindsWindowsByTheirWholeTitle) {
  // longA and longB share this 200-byte tail, so only a lookup by the whole title tells them
  // apart, and the prefix alone matches no window.
  std::string prefix = unique("long-") + std::string(200, 'x');
  TestWindow shortTitle(unique("short"));
  // The y padding brings this title to exactly 127 bytes, as the assertion below confirms.
  TestWindow longest(unique("127-") + std::string(127 - unique("127-").size(), 'y'));
  TestWindow longA(prefix + "A");
  TestWindow longB(prefix + "B");
  ASSERT_EQ(longest.title().size(), 127u);
  // Confirms that Windows stored the long title whole before the lookups depend on it.
  ASSERT_EQ(longB.title(), prefix + "B");

  const struct {
    std::string title;
    HWND expected;
  } cases[] = {
      {unique("short"), shortTitle.handle()},
      {longest.title(), longest.handle()},
      {prefix + "B", longB.handle()},  // the same first 200 bytes as longA
      {prefix + "A", longA.handle()},
      {unique("no such window"), nullptr},
      {prefix, nullptr},
  };
  for (const auto& c : cases) {
    // An expected null handle becomes 0 through toJava, which is what getHwnd gives when no window
    // matches.
    EXPECT_EQ(n.getHwnd(env, cls, jvm.string(c.title.c_str())), toJava(c.expected)) << c.title;
  }
}

// A top-level window whose title is given in UTF-16, destroyed with the object.
class WideTitledWindow {
 public:
  // The title's UTF-16 units are passed unchanged, since wchar_t on Windows is a 16-bit UTF-16
  // unit.
  explicit WideTitledWindow(const std::u16string& title)
      : window_(CreateWindowExW(0, L"STATIC", reinterpret_cast<const wchar_t*>(title.c_str()), WS_OVERLAPPEDWINDOW,
                                100, 120, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~WideTitledWindow() { DestroyWindow(window_); }
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

// Each byte of unique's title becomes one UTF-16 unit, so the window title and the Java string
// built from it hold the same units.
std::u16string unique16(const char* what) {
  const std::string ascii = unique(what);
  return std::u16string(ascii.begin(), ascii.end());
}

// Titles as Java holds them, beyond ASCII and beyond U+FFFF, looked up whole:
// up to 511 units on the stack, longer ones in a heap block.
TEST_F(WindowTest, GetHwndFindsTitlesBeyondAscii) {
  // B\u00F6rse \u2013 \u00DCbersicht: Börse – Übersicht; \U0001D11E: 𝄞.
  const std::u16string exchange = unique16("B\u00F6rse \u2013 \u00DCbersicht");
  // U+1D11E is a surrogate pair, so this title holds two units for one character.
  const std::u16string beyondBmp = unique16("Kurs") + u" \U0001D11E B\u00F6rse \u2013 \u00DCbersicht";
  // Far more than 511 units, so getHwnd takes its heap-block path here.
  const std::u16string longTitle = unique16("long") + std::u16string(1000, u'\u00E4');
  WideTitledWindow first(exchange), second(beyondBmp), third(longTitle);
  for (HWND window : {first.handle(), second.handle(), third.handle()}) ASSERT_NE(window, nullptr);
  const struct {
    const char* what;
    std::u16string title;
    HWND expected;
  } cases[] = {
      {"umlauts and a dash", exchange, first.handle()},
      {"a character beyond U+FFFF", beyondBmp, second.handle()},
      {"1000 umlauts", longTitle, third.handle()},
      {"no such window", unique16("B\u00F6rse"), nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n.getHwnd(env, cls, jvm.utf16String(c.title)), toJava(c.expected)) << c.what;
    // A lookup must leave no local reference behind, whichever path it took.
    EXPECT_EQ(jvm.localReferencePeak(), 0) << c.what;
  }
}

// Shared with findHook: the handle it returns, how often it ran and the last title it received.
HWND foundWindow;
int findCalls;
std::wstring titleLookedUp;
HWND WINAPI findHook(LPCWSTR, LPCWSTR title) {
  ++findCalls;
  titleLookedUp = title;
  return foundWindow;
}

TEST_F(WindowTest, GetHwndGivesTheLow32BitsOfTheHandle) {
  // Redirects the library's import of FindWindowW to findHook, so the handles below need not
  // belong to real windows.
  ImportHook hook(kelbrinModule(), "user32.dll", "FindWindowW", reinterpret_cast<void*>(findHook));
  ASSERT_TRUE(hook.installed());
  // Example: 0x80001034 has bit 31 set, so its low 32 bits read as a jint give -2147479500; on
  // 64-bit, 0x12345678000A0B2C drops its upper half, leaving 0xA0B2C, which is 658220.
  const struct {
    uintptr_t handle;
    jint expected;
  } cases[] = {
      {0xA0B2C, 658220},
      {0x80001034, -2147479500},
#ifdef _WIN64
      {0x12345678000A0B2Cull, 658220},
#endif
      {0, 0},
  };
  for (const auto& c : cases) {
    foundWindow = reinterpret_cast<HWND>(c.handle);
    EXPECT_EQ(n.getHwnd(env, cls, jvm.string("any")), c.expected) << std::hex << c.handle;
  }

  // The empty title is looked up as such.
  findCalls = 0;
  // Seeded with a non-empty value, so a lookup that never stored a title can't pass as a lookup of
  // the empty one.
  titleLookedUp = L"?";
  EXPECT_EQ(n.getHwnd(env, cls, jvm.string("")), 0);
  EXPECT_EQ(findCalls, 1);
  EXPECT_EQ(titleLookedUp, L"");

  // No title, or one with U+0000, which no window title holds: 0 without a
  // lookup.
  findCalls = 0;
  EXPECT_EQ(n.getHwnd(env, cls, nullptr), 0);
  // The explicit length 9 keeps the embedded U+0000, which a null-terminated literal would end at.
  EXPECT_EQ(n.getHwnd(env, cls, jvm.utf16String(std::u16string(u"any\0thing", 9))), 0);
  // At 601 units this title is past the stack room, so the U+0000 check is also covered on the
  // heap path.
  EXPECT_EQ(n.getHwnd(env, cls, jvm.utf16String(std::u16string(600, u'x') + u'\0')), 0);
  EXPECT_EQ(findCalls, 0);
}

// Handles are kept as integers, so the test compares their exact bits after widening.
struct PositionCall {
  uintptr_t window;
  uintptr_t insertAfter;
  int x, y, cx, cy;
  UINT flags;
};
PositionCall lastPosition;
BOOL WINAPI setWindowPosHook(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  lastPosition = {reinterpret_cast<uintptr_t>(window), reinterpret_cast<uintptr_t>(insertAfter), x, y, cx, cy, flags};
  // Returning 7 rather than TRUE shows whether the natives pass the result on unchanged.
  return 7;
}

TEST_F(WindowTest, TopmostWidensTheHandleWithItsSignAndPassesTheResultOn) {
  // Wine looks at the low 32 bits of a window handle only, so the widening is
  // checked at the call.
  ImportHook hook(kelbrinModule(), "user32.dll", "SetWindowPos", reinterpret_cast<void*>(setWindowPosHook));
  ASSERT_TRUE(hook.installed());
  // -2147479500 sign-extended to pointer width; on 64-bit that is 0xFFFFFFFF80001034, not
  // 0x80001034.
  const uintptr_t widened = static_cast<uintptr_t>(static_cast<intptr_t>(-2147479500));
#ifdef _WIN64
  ASSERT_EQ(widened, 0xFFFFFFFF80001034ull);
#endif
  const struct {
    const char* what;
    // Both natives have the same signature, so one case type covers them.
    decltype(n.setTopmost) native;
    HWND insertAfter;
  } cases[] = {{"setTopmost", n.setTopmost, HWND_TOPMOST}, {"setNotTopmost", n.setNotTopmost, HWND_NOTOPMOST}};
  for (const auto& c : cases) {
    lastPosition = {};
    EXPECT_EQ(c.native(env, cls, -2147479500), 7) << c.what;
    EXPECT_EQ(lastPosition.window, widened) << c.what;
    EXPECT_EQ(lastPosition.insertAfter, reinterpret_cast<uintptr_t>(c.insertAfter)) << c.what;
    // The OR is zero only when all four coordinates were passed as zero.
    EXPECT_EQ(lastPosition.x | lastPosition.y | lastPosition.cx | lastPosition.cy, 0) << c.what;
    EXPECT_EQ(lastPosition.flags, static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE)) << c.what;
  }
}

TEST_F(WindowTest, TopmostMovesAWindowInAndOutOfTheBandKeepingItsPlace) {
  TestWindow window(unique("topmost"));
  RECT before, after;
  GetWindowRect(window.handle(), &before);
  auto topmost = [&] { return (GetWindowLongA(window.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

  EXPECT_NE(n.setTopmost(env, cls, toJava(window.handle())), 0);
  EXPECT_TRUE(topmost());
  EXPECT_NE(n.setNotTopmost(env, cls, toJava(window.handle())), 0);
  EXPECT_FALSE(topmost());
  GetWindowRect(window.handle(), &after);
  // SWP_NOSIZE and SWP_NOMOVE must keep the rectangle exactly as before.
  EXPECT_TRUE(EqualRect(&before, &after));

  TestWindow gone(unique("gone"));
  jint goneHandle = toJava(gone.handle());
  // The handle is now stale: setTopmost must report failure, and the destructor's later
  // DestroyWindow simply fails.
  DestroyWindow(gone.handle());
  EXPECT_EQ(n.setTopmost(env, cls, goneHandle), 0);
}

TEST_F(WindowTest, SetDisableMaximizeClearsTheMaximizeBoxThroughATemporaryTitle) {
  // Every temporary title the native sets must match this pattern.
  const std::regex temporaryTitle("W:[A-P]{8}A{10}");
  const struct {
    const char* title;  // the frame's title: null or its window's title
    DWORD style;
  } cases[] = {
      {"frame", WS_OVERLAPPEDWINDOW},
      {nullptr, WS_OVERLAPPEDWINDOW},
      {"frame without box", WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX},
  };
  for (const auto& c : cases) {
    std::string what = c.title ? c.title : "null title";
    TestWindow window(c.title ? unique(c.title) : "", c.style);
    LONG style = GetWindowLongA(window.handle(), GWL_STYLE);
    HWND handle = window.handle();
    // The callback mirrors each Java setTitle onto the real window, so the native can find that
    // window by its temporary title.
    jobject frame = jvm.frame(c.title ? unique(c.title).c_str() : nullptr,
                              [handle](const char* title) { SetWindowTextA(handle, title ? title : ""); });
    // Saved to check afterwards that the very same String object is restored.
    jobject oldTitle = jvm.frameTitle(frame);

    EXPECT_TRUE(n.setDisableMaximize(env, cls, frame)) << what;
    // The frame's class, its old title and the temporary title's String.
    EXPECT_EQ(jvm.localReferencePeak(), c.title ? 3 : 2) << what;
    // Only WS_MAXIMIZEBOX may be cleared; in the third case it is already absent and the style
    // stays as it was.
    EXPECT_EQ(GetWindowLongA(window.handle(), GWL_STYLE), style & ~WS_MAXIMIZEBOX) << what;
    auto titles = jvm.titlesSet(frame);
    ASSERT_EQ(titles.size(), 2u) << what;
    // First the temporary title, then the old one restored.
    ASSERT_TRUE(titles[0].has_value());
    EXPECT_TRUE(std::regex_match(*titles[0], temporaryTitle)) << *titles[0];
    EXPECT_EQ(titles[1], jvm.text(oldTitle)) << what;
    EXPECT_EQ(jvm.frameTitle(frame), oldTitle) << what;  // the very same object
    EXPECT_EQ(window.title(), c.title ? unique(c.title) : "") << what;
  }
}

TEST_F(WindowTest, SetDisableMaximizeStopsAtAJavaMethodThatThrows) {
  // A subclass, a title listener or a look and feel that insists on the event
  // thread may throw from getTitle or setTitle. The native asks after each
  // call into Java and makes no JNI call after an exception; the exception
  // reaches the caller.
  enum Thrower { getTitle, firstSetTitle, listenerOfFirstSetTitle, restoringSetTitle };
  const struct {
    const char* what;
    Thrower thrower;
    bool result;
    size_t titlesSet;     // setTitle calls that ran
    bool keepsTemporary;  // the frame and its window keep the temporary title
  } cases[] = {
      {"getTitle throws", getTitle, false, 0, false},
      {"the first setTitle throws", firstSetTitle, false, 0, false},
      {"a listener of the first setTitle throws", listenerOfFirstSetTitle, false, 1, true},
      {"the restoring setTitle throws", restoringSetTitle, true, 1, true},  // the window was found
  };
  const std::regex temporaryTitle("W:[A-P]{8}A{10}");
  const char* exception = "java/lang/IllegalStateException";
  for (const auto& c : cases) {
    const std::string title = unique(c.what);
    TestWindow window(title);
    const LONG style = GetWindowLongA(window.handle(), GWL_STYLE);
    HWND handle = window.handle();
    bool listenerThrows = c.thrower == listenerOfFirstSetTitle;
    // listenerThrows is captured by reference and cleared after the first call, so only the first
    // setTitle's listener raises.
    jobject frame = jvm.frame(title.c_str(), [&, handle](const char* t) {
      SetWindowTextA(handle, t ? t : "");
      if (listenerThrows) jvm.raise(exception);
      listenerThrows = false;
    });
    // Calls into Java run in this order: getTitle, the temporary setTitle, the restoring setTitle;
    // the number picks which call throws.
    if (c.thrower == getTitle) jvm.throwFromMethod("getTitle", 1, exception);
    if (c.thrower == firstSetTitle) jvm.throwFromMethod("setTitle", 1, exception);
    if (c.thrower == restoringSetTitle) jvm.throwFromMethod("setTitle", 2, exception);

    EXPECT_EQ(n.setDisableMaximize(env, cls, frame), c.result) << c.what;
    // The native leaves the exception pending for its Java caller rather than clearing it.
    EXPECT_EQ(jvm.pendingException(), exception) << c.what;
    // Nothing but the check after the throwing call.
    std::vector<std::string> log = jvm.callLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), "ExceptionCheck") << c.what;
    EXPECT_EQ(log[log.size() - 2], c.thrower == getTitle ? "CallObjectMethod" : "CallVoidMethod") << c.what;
    // Clears the exception so the next case starts with none pending.
    jvm.clearException();

    // The maximize box is cleared only when the window was found, which the result reports.
    EXPECT_EQ(GetWindowLongA(window.handle(), GWL_STYLE), c.result ? style & ~WS_MAXIMIZEBOX : style) << c.what;
    EXPECT_EQ(jvm.titlesSet(frame).size(), c.titlesSet) << c.what;
    std::optional<std::string> frameTitle = jvm.text(jvm.frameTitle(frame));
    ASSERT_TRUE(frameTitle.has_value()) << c.what;
    if (c.keepsTemporary) {
      EXPECT_TRUE(std::regex_match(*frameTitle, temporaryTitle)) << c.what << ": " << *frameTitle;
      EXPECT_EQ(window.title(), *frameTitle) << c.what;
    } else {
      EXPECT_EQ(*frameTitle, title) << c.what;
      EXPECT_EQ(window.title(), title) << c.what;
    }
  }
}

TEST_F(WindowTest, SetDisableMaximizeGivesFalseWhenTheFrameCannotBeFound) {
  // A frame whose native window never takes the title: looked up in vain,
  // then retitled as before.
  jobject windowless = jvm.frame("windowless");
  EXPECT_FALSE(n.setDisableMaximize(env, cls, windowless));
  ASSERT_EQ(jvm.titlesSet(windowless).size(), 2u);
  EXPECT_EQ(jvm.titlesSet(windowless)[1], "windowless");

  jobject nothing = jvm.newObject(jvm.defineClass("test/NoTitles"));
  // getTitle must not run when setTitle is missing, so both methods are looked up before any call.
  jobject onlyGetter = jvm.newObject(jvm.defineClass(
      "test/OnlyGetTitle", {}, {{"getTitle", "()Ljava/lang/String;", [](jobject, const std::vector<jvalue>&) {
                                   ADD_FAILURE() << "getTitle called";
                                   return jobject{};
                                 }}}));
  for (jobject frame : {nothing, onlyGetter}) {
    EXPECT_FALSE(n.setDisableMaximize(env, cls, frame));
    EXPECT_EQ(jvm.pendingException(), "java/lang/NoSuchMethodError");
    jvm.clearException();
  }

  // A null frame gives false.
  EXPECT_FALSE(n.setDisableMaximize(env, cls, nullptr));

  // The JVM can't make the temporary title, or can't find setTitle: the
  // frame is left alone.
  const struct {
    Failing function;
    int nth;
  } failures[] = {{Failing::NewStringUTF, 1}, {Failing::GetMethodID, 2}};
  for (const auto& f : failures) {
    jobject frame = jvm.frame("untouched");
    jvm.failCall(f.function, f.nth);
    EXPECT_FALSE(n.setDisableMaximize(env, cls, frame));
    EXPECT_TRUE(jvm.titlesSet(frame).empty());
    jvm.clearException();
  }
}

}  // namespace
