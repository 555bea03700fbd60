// A stand-in for the JVM behind a JNIEnv, for testing natives without Java.
//
// FakeJvm offers a JNI function table whose entries used by our natives work
// over a tiny object model: classes with fields and methods, plain objects,
// Strings, object arrays and frames (objects with getTitle/setTitle). Every
// other entry fails the running test when called.
//
// It is as strict as HotSpot started with -Xcheck:jni, and fails the running
// test, naming the offending call, where that JVM warns:
// - a JNI call made while an exception is pending, other than the few that the
//   JNI allows then (the Exception functions, the Release and Delete functions,
//   PushLocalFrame, PopLocalFrame, IsSameObject, MonitorExit);
// - a JNI call made after a call into Java (any Call...Method function) without
//   ExceptionCheck or ExceptionOccurred in between, whether or not the Java
//   method threw. As in HotSpot, the allowed functions above neither count as
//   such a call nor as the check, and other functions (FindClass,
//   NewStringUTF, ...) need none: a caller learns of their failure from their
//   null result.
// - a native that holds more local references at once than it may: 16 when it
//   starts, as the JNI guarantees, more after EnsureLocalCapacity or inside a
//   frame of PushLocalFrame. Every JNI function that returns a reference
//   (FindClass, GetObjectClass, GetObjectField, NewStringUTF, NewString,
//   NewObjectArray, the Call...Method results, ExceptionOccurred,
//   PopLocalFrame's result) adds one; DeleteLocalRef and PopLocalFrame give
//   them back. HotSpot warns "JNI local refs: N, exceeds capacity: M" there.
// - NewStringUTF given bytes that are not modified UTF-8 ("input is not valid
//   Modified UTF-8"; without the check, HotSpot makes a String of wrong
//   length from them).
// It also checks that every GetStringUTFChars and GetStringChars is released
// with its exact pointer. A test can make any JNI function or Java method
// throw on request.
//
// A String holds UTF-16, as in a JVM; its modified UTF-8 (GetStringUTFChars,
// text()) is derived from that, so U+0000 is C0 80 and a character beyond
// U+FFFF two 3-byte surrogates. GetStringChars gives the units with no
// terminator after them; GetStringRegion checks its bounds and throws
// StringIndexOutOfBoundsException outside them.
//
// A native called through Native (below) runs as the JVM runs it: in a frame
// of local references of its own, dropped when it returns. JNI calls made
// outside such a call count in one implicit frame, which returnToJava() drops.
#ifndef FAKE_JNI_H
#define FAKE_JNI_H

#include <jni.h>

#include <functional>
#include <map>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake_jni {

struct Object;

// A method of a fake class: receives the object and its arguments in order.
using MethodBody = std::function<jobject(jobject self, const std::vector<jvalue>& args)>;

struct Field {
  std::string name;
  std::string signature;
};

struct Method {
  std::string name;
  std::string signature;
  MethodBody body;
};

// Some functions whose failure a test can ask for (see FakeJvm::failCall).
enum class Failing {
  GetStringUTFChars,
  FindClass,
  NewObjectArray,
  NewStringUTF,
  GetFieldID,
  GetMethodID,
  NewString,
  GetStringChars,
};

class FakeJvm {
 public:
  FakeJvm();
  ~FakeJvm();
  FakeJvm(const FakeJvm&) = delete;
  FakeJvm& operator=(const FakeJvm&) = delete;

  JNIEnv* env();

  // Object model. Everything lives as long as the FakeJvm.
  // A java.lang.String of modified UTF-8 bytes; null for a null argument.
  // Fails the test for bytes that no String has (they are not modified UTF-8).
  jstring string(const char* bytes);
  jstring utf16String(const std::u16string& units);  // a String of these units
  std::optional<std::string> text(jobject string) const;  // its modified UTF-8; nullopt for null
  std::optional<std::u16string> utf16(jobject string) const;  // its units; nullopt for null
  jclass defineClass(const std::string& name, std::vector<Field> fields = {},
                     std::vector<Method> methods = {});
  jobject newObject(jclass cls);
  void setField(jobject object, const std::string& name, jobject value);
  void setField(jobject object, const std::string& name, jint value);
  jobject objectField(jobject object, const std::string& name) const;
  jint intField(jobject object, const std::string& name) const;

  // A String array's elements: nullopt for a null element. Fails the test when
  // the object is not an array of java.lang.String.
  std::vector<std::optional<std::string>> strings(jobject array) const;
  std::vector<std::optional<std::u16string>> utf16Strings(jobject array) const;  // the same, as units

  // A com.mervalon.util.win32.RegistryKey with the fields path (a String, null
  // when path is null) and hKey.
  jobject registryKey(const char* path, jint hKey);

  // A frame: getTitle gives its title, setTitle(String) stores a new one and
  // then calls onSetTitle with its bytes (nullptr for a null title).
  jobject frame(const char* title, std::function<void(const char*)> onSetTitle = {});
  jobject frameTitle(jobject frame) const;
  // Every title given to the frame's setTitle, in order (nullopt for null).
  std::vector<std::optional<std::string>> titlesSet(jobject frame) const;

  // Makes the nth call from now on (1: the next one) of a JNI function, named
  // as in the function table, throw: it gives null, 0 or nothing and leaves
  // `exception` pending (empty: what a JVM throws there, such as
  // NoSuchMethodError from GetMethodID, OutOfMemoryError from NewStringUTF).
  // The ...V and ...A forms of a function count as the plain one; a Java
  // method called through a throwing Call function does not run. The functions
  // allowed with an exception pending never throw.
  void throwFrom(const std::string& function, int nth = 1, const std::string& exception = "");
  void failCall(Failing function, int nth = 1);  // throwFrom by the enum's name
  // Makes the nth call from now on of the Java method `method` (of any class)
  // throw `exception` instead of running.
  void throwFromMethod(const std::string& method, int nth = 1,
                       const std::string& exception = "java/lang/RuntimeException");
  // Leaves an exception pending at once, as Java code that throws does: for a
  // method body or callback that throws after it has done its work.
  void raise(const std::string& exceptionClass);
  // The native has returned to Java, which forgets a check still owed after a
  // call into Java (HotSpot does so on that return) and drops the local
  // references of the implicit frame. Needed only between two natives called
  // directly (not through Native) with one FakeJvm.
  void returnToJava();

  // The most local references held at once by the last native called through
  // Native (by the running one while it runs), or in the implicit frame since
  // the last returnToJava().
  int localReferencePeak() const;

  // The frame of one native call: opened when the native is called, dropped
  // with every local reference in it when the native returns.
  class NativeFrame {
   public:
    explicit NativeFrame(JNIEnv* env);
    ~NativeFrame();
    NativeFrame(const NativeFrame&) = delete;
    NativeFrame& operator=(const NativeFrame&) = delete;

   private:
    JNIEnv* env_;
  };

  // How often the named JNI function was called.
  int calls(const std::string& function) const;
  // Every JNI function called so far, in order, by the names calls() takes.
  std::vector<std::string> callLog() const;
  // Strings taken with GetStringUTFChars or GetStringChars and not yet released.
  int unreleasedStrings() const;
  // The class name of the pending exception, or empty; and clearing it, as the
  // Java caller would on catching it (after the native has returned).
  std::string pendingException() const;
  void clearException();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A native as the JVM calls it: `function` is its address in the library,
// and each call runs in a NativeFrame of its own.
template <typename F>
struct Native {
  F function = nullptr;

  template <typename... A>
  auto operator()(JNIEnv* env, A&&... args) const {
    FakeJvm::NativeFrame frame(env);
    return function(env, std::forward<A>(args)...);
  }
  bool operator==(std::nullptr_t) const { return function == nullptr; }
  bool operator!=(std::nullptr_t) const { return function != nullptr; }
};

}  // namespace fake_jni

#endif
