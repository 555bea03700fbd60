// The fake JVM's own strictness: it fails a test exactly where HotSpot's
// -Xcheck:jni warns, and throws where a test asks it to.
#include "fake_jni.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using fake_jni::FakeJvm;

namespace {

// A frame and what a native would have looked up before its calls.
struct Scene {
  FakeJvm& jvm;
  JNIEnv* env;
  jobject frame;
  jmethodID getTitle;
  jmethodID setTitle;
  // Made by the test, as an argument would be, so the native does not hold it and deleting it
  // gives nothing back.
  jstring text;
};

// The failures that the fake reports for the calls, one message each.
std::vector<std::string> failuresOf(const std::function<void(Scene&)>& calls) {
  // Collects each failure that the fake reports, so a case can check the failures without failing
  // this test.
  testing::TestPartResultArray results;
  {
    // The FakeJvm below is declared inside the reporter's scope, so anything it reports during its
    // lifetime, including while it is destroyed, is intercepted here.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    FakeJvm jvm;
    JNIEnv* env = jvm.env();
    jobject frame = jvm.frame("title");
    // Takes one local reference in the implicit frame, so every case starts with 1 reference held;
    // the counts in the local-reference cases include it.
    jclass cls = env->GetObjectClass(frame);
    // The method IDs and the test's own String are not local references, so only the class from
    // GetObjectClass is counted.
    Scene scene{jvm, env, frame, env->GetMethodID(cls, "getTitle", "()Ljava/lang/String;"),
                env->GetMethodID(cls, "setTitle", "(Ljava/lang/String;)V"), jvm.string("text")};
    calls(scene);
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

// Calls made in a fresh scene, and the one failure the fake reports for them
// (null: none).
struct Case {
  const char* what;
  std::function<void(Scene&)> calls;
  const char* failure;
};

void expectFailures(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> failures = failuresOf(c.calls);
    if (c.failure == nullptr) {
      EXPECT_TRUE(failures.empty()) << c.what << ": " << (failures.empty() ? "" : failures[0]);
    } else {
      // ASSERT returns from expectFailures, so a case with the wrong number of failures stops the
      // cases after it.
      ASSERT_EQ(failures.size(), 1u) << c.what << ": " << (failures.empty() ? "" : failures[0]);
      // Matches a substring, so a case may name only the start of the message.
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << c.what << ": " << failures[0];
    }
  }
}

TEST(FakeJvmStrictness, FailsWhereXcheckJniWarnsAndNowhereElse) {
  expectFailures({
      {"a check after each call into Java",
       [](Scene& s) {
         s.env->CallObjectMethod(s.frame, s.getTitle);
         s.env->ExceptionCheck();
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         s.env->ExceptionOccurred();
         // Allowed, because ExceptionOccurred already settled the check owed after CallVoidMethod.
         s.env->NewStringUTF("x");
       },
       nullptr},
      {"a call after a call into Java that did not throw",
       [](Scene& s) {
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         // Fails even though setTitle did not throw; the check is owed after every call into Java.
         s.env->NewStringUTF("x");
       },
       "JNI NewStringUTF called after CallVoidMethod without ExceptionCheck or ExceptionOccurred in between"},
      {"two calls into Java in a row",
       [](Scene& s) {
         s.env->CallObjectMethod(s.frame, s.getTitle);
         // A second call into Java is itself a call that needs the check owed by the first.
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         s.env->ExceptionCheck();
       },
       "JNI CallVoidMethod called after CallObjectMethod without"},
      {"release and delete neither owe nor settle the check",
       [](Scene& s) {
         const char* bytes = s.env->GetStringUTFChars(s.text, nullptr);
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         s.env->ReleaseStringUTFChars(s.text, bytes);
         s.env->DeleteLocalRef(s.text);
         // GetObjectClass runs first as GetMethodID's argument, so it is the call that gets
         // reported; Release and Delete before it neither settled the check nor were reported.
         s.env->GetMethodID(s.env->GetObjectClass(s.frame), "getTitle", "()Ljava/lang/String;");
       },
       "JNI GetObjectClass called after CallVoidMethod"},
      {"reported once, as HotSpot does",
       [](Scene& s) {
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         s.env->NewStringUTF("x");
         // A second offending call adds no failure, which the one-failure assertion in
         // expectFailures confirms.
         s.env->NewStringUTF("y");
       },
       "JNI NewStringUTF called after CallVoidMethod"},
      {"functions that tell failure by their result owe no check",
       [](Scene& s) {
         jclass string = s.env->FindClass("java/lang/String");
         jobjectArray array = s.env->NewObjectArray(1, string, nullptr);
         s.env->SetObjectArrayElement(array, 0, s.env->NewStringUTF("x"));
         const char* bytes = s.env->GetStringUTFChars(s.text, nullptr);
         s.env->ReleaseStringUTFChars(s.text, bytes);
         s.env->GetMethodID(s.env->GetObjectClass(s.frame), "setTitle", "(Ljava/lang/String;)V");
       },
       nullptr},
      {"a returned native owes nothing",
       [](Scene& s) {
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         // Forgets the check still owed after CallVoidMethod, so NewStringUTF that follows is not
         // reported.
         s.jvm.returnToJava();
         s.env->NewStringUTF("x");
       },
       nullptr},
      {"a call with an exception pending",
       [](Scene& s) {
         // With no exception named, NewStringUTF leaves OutOfMemoryError pending, which FindClass
         // then runs into.
         s.jvm.throwFrom("NewStringUTF");
         s.env->NewStringUTF("x");
         s.env->FindClass("java/lang/String");
       },
       "JNI FindClass called while java/lang/OutOfMemoryError is pending"},
      {"a call after a Java method threw, though checked",
       [](Scene& s) {
         s.jvm.throwFromMethod("getTitle");
         s.env->CallObjectMethod(s.frame, s.getTitle);
         // ExceptionCheck settles the check but leaves the exception pending.
         s.env->ExceptionCheck();
         s.env->NewStringUTF("x");
       },
       "JNI NewStringUTF called while java/lang/RuntimeException is pending"},
      {"the functions allowed with an exception pending",
       [](Scene& s) {
         const char* bytes = s.env->GetStringUTFChars(s.text, nullptr);
         s.jvm.throwFromMethod("setTitle");
         s.env->CallVoidMethod(s.frame, s.setTitle, s.text);
         s.env->ReleaseStringUTFChars(s.text, bytes);
         s.env->DeleteLocalRef(s.text);
         s.env->ExceptionOccurred();
         s.env->ExceptionCheck();
       },
       nullptr},
  });
}

// Strings hold UTF-16; their modified UTF-8 is derived. NewStringUTF takes
// modified UTF-8 only, GetStringChars gives units without a terminator.
TEST(FakeJvmStrings, HoldUtf16AndTakeModifiedUtf8Only) {
  const char* notModifiedUtf8 = "NewStringUTF of bytes that are not modified UTF-8";
  expectFailures({
      {"NewStringUTF of U+0000 as C0 80 and a surrogate pair as two 3-byte forms",
       [](Scene& s) {
         // The literal is split so that b is not read as part of the \x80 hex escape.
         jstring made = s.env->NewStringUTF("a\xC0\x80" "b\xED\xA0\xB4\xED\xB4\x9E\xE2\x82\xAC");
         // Six units: a, U+0000, b, the two surrogates of U+1D11E and U+20AC; the length is given
         // so that the embedded U+0000 does not end the string.
         EXPECT_EQ(s.jvm.utf16(made), std::u16string(u"a\0b\U0001D11E\u20AC", 6));
       },
       nullptr},
      {"NewStringUTF of ANSI bytes", [](Scene& s) { s.env->NewStringUTF("Preis 5\x80"); }, notModifiedUtf8},
      {"NewStringUTF of a 4-byte form", [](Scene& s) { s.env->NewStringUTF("\xF0\x9D\x84\x9E"); },
       notModifiedUtf8},
      {"NewStringUTF of an overlong form", [](Scene& s) { s.env->NewStringUTF("\xC1\xBF"); }, notModifiedUtf8},
      {"NewStringUTF of a form cut short", [](Scene& s) { s.env->NewStringUTF("ab\xE2\x82"); }, notModifiedUtf8},
      {"a test's String of bytes that no String has", [](Scene& s) { s.jvm.string("\xC3"); },
       "no Java String has the bytes"},
      {"GetStringUTFChars derives modified UTF-8 from the units",
       [](Scene& s) {
         jstring text = s.jvm.utf16String(std::u16string(u"a\0\u00FC\U0001D11E", 5));
         const char* bytes = s.env->GetStringUTFChars(text, nullptr);
         // STREQ works here because modified UTF-8 never contains a 0x00 byte, so the terminator
         // is the only zero.
         EXPECT_STREQ(bytes, "a\xC0\x80\xC3\xBC\xED\xA0\xB4\xED\xB4\x9E");
         s.env->ReleaseStringUTFChars(text, bytes);
         EXPECT_EQ(s.jvm.text(text), "a\xC0\x80\xC3\xBC\xED\xA0\xB4\xED\xB4\x9E");
       },
       nullptr},
      {"GetStringLength counts units, GetStringChars gives them with no terminator",
       [](Scene& s) {
         jstring text = s.jvm.utf16String(u"J\u00FCrgen\U0001D11E");
         // Six units for the letters plus two surrogates for U+1D11E make 8.
         ASSERT_EQ(s.env->GetStringLength(text), 8);
         const jchar* chars = s.env->GetStringChars(text, nullptr);
         EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(chars), 8), u"J\u00FCrgen\U0001D11E");
         // The unit after the last one is not 0, so a native that reads up to a terminator would
         // not stop there.
         EXPECT_NE(chars[8], 0) << "a terminator the JNI does not promise";
         s.env->ReleaseStringChars(text, chars);
       },
       nullptr},
      {"GetStringChars not released", [](Scene& s) { s.env->GetStringChars(s.text, nullptr); },
       "GetStringChars without ReleaseStringChars"},
      {"ReleaseStringChars of another pointer",
       [](Scene& s) {
         const jchar* chars = s.env->GetStringChars(s.text, nullptr);
         jchar copy[4];
         s.env->ReleaseStringChars(s.text, copy);
         // Releasing the pointer actually held keeps this case to the single failure expected.
         s.env->ReleaseStringChars(s.text, chars);
       },
       "ReleaseStringChars of a pointer that is not held"},
      {"GetStringRegion writes the units asked for and nothing after them",
       [](Scene& s) {
         jchar buffer[4] = {u'?', u'?', u'?', u'?'};
         s.env->GetStringRegion(s.text, 1, 2, buffer);
         // s.text is "text": units 1 and 2 are "ex", and the last two slots keep their '?'.
         EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), 4), u"ex??");
         // A zero-length region that starts at the end of the String is within bounds and throws
         // nothing.
         s.env->GetStringRegion(s.text, 4, 0, buffer);
       },
       nullptr},
      {"GetStringRegion outside the String throws",
       [](Scene& s) {
         jchar buffer[8];
         // Start 2 plus length 3 reaches 5, beyond the 4 units of "text".
         s.env->GetStringRegion(s.text, 2, 3, buffer);
         EXPECT_EQ(s.jvm.pendingException(), "java/lang/StringIndexOutOfBoundsException");
         s.env->GetStringLength(s.text);
       },
       "JNI GetStringLength called while java/lang/StringIndexOutOfBoundsException is pending"},
      {"NewString holds a local reference",
       [](Scene& s) {
         const jchar unit = u'x';
         // 16 Strings plus the scene's class make 17.
         for (int i = 0; i < 16; ++i) s.env->NewString(&unit, 1);
       },
       "JNI local refs: 17, exceeds capacity: 16"},
      {"NewString and GetStringChars fail on request",
       [](Scene& s) {
         s.jvm.failCall(fake_jni::Failing::NewString);
         const jchar unit = u'x';
         EXPECT_EQ(s.env->NewString(&unit, 1), nullptr);
         EXPECT_EQ(s.jvm.pendingException(), "java/lang/OutOfMemoryError");
         // Clearing the exception here keeps the next call from running while an exception is
         // pending.
         s.jvm.clearException();
         s.jvm.failCall(fake_jni::Failing::GetStringChars);
         EXPECT_EQ(s.env->GetStringChars(s.text, nullptr), nullptr);
         EXPECT_EQ(s.jvm.pendingException(), "java/lang/OutOfMemoryError");
         s.jvm.clearException();
       },
       nullptr},
      {"GetStringLength can't be made to fail", [](Scene& s) { s.jvm.throwFrom("GetStringLength"); },
       "GetStringLength can't fail"},
  });
}

// Makes n local references with NewStringUTF.
void makeReferences(JNIEnv* env, int n) {
  for (int i = 0; i < n; ++i) env->NewStringUTF("x");
}

TEST(FakeJvmLocalReferences, FlagsANativeHoldingMoreThanItMay) {
  expectFailures({
      // The scene's own lookup already holds the frame's class.
      {"16, the JNI's guarantee", [](Scene& s) { makeReferences(s.env, 15); }, nullptr},
      {"17", [](Scene& s) { makeReferences(s.env, 16); }, "JNI local refs: 17, exceeds capacity: 16"},
      {"every kind of reference counts",
       [](Scene& s) {
         // Counted: 1 + 11 = 12, then FindClass 13, NewObjectArray 14, GetObjectClass 15, the
         // getTitle result 16; the last ExceptionOccurred returns the exception as the 17th.
         makeReferences(s.env, 11);
         jclass string = s.env->FindClass("java/lang/String");
         s.env->NewObjectArray(1, string, nullptr);
         s.env->GetObjectClass(s.frame);
         s.env->CallObjectMethod(s.frame, s.getTitle);
         s.env->ExceptionCheck();
         s.env->ExceptionOccurred();  // nothing pending: no reference
         s.jvm.throwFromMethod("getTitle");
         s.env->CallObjectMethod(s.frame, s.getTitle);  // threw: no result
         // Besides returning a reference, it settles the check owed after the throwing call.
         s.env->ExceptionOccurred();
       },
       "JNI local refs: 17, exceeds capacity: 16"},
      {"DeleteLocalRef gives one back",
       [](Scene& s) {
         // Never more than 2 held at once, however many are made.
         for (int i = 0; i < 40; ++i) s.env->DeleteLocalRef(s.env->NewStringUTF("x"));
       },
       nullptr},
      {"DeleteLocalRef of what the native does not hold gives nothing back",
       [](Scene& s) {
         makeReferences(s.env, 15);
         s.env->DeleteLocalRef(s.text);  // made by the test, as an argument is
         s.env->DeleteLocalRef(nullptr);
         // Neither delete lowered the count, so this is the 17th.
         s.env->NewStringUTF("x");
       },
       "JNI local refs: 17, exceeds capacity: 16"},
      {"EnsureLocalCapacity raises the limit",
       [](Scene& s) {
         // The new capacity is what is already held plus what is asked for: 1 + 40 = 41, room for
         // the 40 made.
         ASSERT_EQ(s.env->EnsureLocalCapacity(40), JNI_OK);
         makeReferences(s.env, 40);
       },
       nullptr},
      {"beyond what EnsureLocalCapacity asked for",
       [](Scene& s) {
         // Capacity 1 + 20 = 21, so the 21 made bring the count to 22.
         s.env->EnsureLocalCapacity(20);
         makeReferences(s.env, 21);
       },
       "JNI local refs: 22, exceeds capacity: 21"},
      {"PushLocalFrame opens a frame of its capacity, PopLocalFrame drops it",
       [](Scene& s) {
         for (int i = 0; i < 3; ++i) {
           ASSERT_EQ(s.env->PushLocalFrame(10), JNI_OK);
           makeReferences(s.env, 9);
           // The frame holds 9 plus "kept", exactly its 10; PopLocalFrame moves "kept" into the
           // outer frame as one reference.
           s.env->PopLocalFrame(s.env->NewStringUTF("kept"));
         }
         // Outer total 1 + 3 + 12 = 16, exactly the limit.
         makeReferences(s.env, 12);  // 1 + 3 kept + 12
       },
       nullptr},
      {"beyond a pushed frame's capacity",
       [](Scene& s) {
         // References held outside the pushed frame do not count toward its capacity of 2.
         s.env->PushLocalFrame(2);
         makeReferences(s.env, 3);
         s.env->PopLocalFrame(nullptr);
       },
       "JNI local refs: 3, exceeds capacity: 2"},
      {"reported once per frame",
       [](Scene& s) { makeReferences(s.env, 100); },
       "JNI local refs: 17, exceeds capacity: 16"},
      {"a returned native's references are gone",
       [](Scene& s) {
         makeReferences(s.env, 15);
         s.jvm.returnToJava();
         // returnToJava dropped the scene's class as well, so 16 new ones fit.
         makeReferences(s.env, 16);
       },
       nullptr},
  });
}

// A native called through Native runs in a frame of its own, dropped when it
// returns; the peak tells what it held at most.
jint JNICALL holdsReferences(JNIEnv* env, jclass, jint count) {
  // The count plus nothing else: the class argument passed as null holds no reference.
  makeReferences(env, count);
  return count;
}

TEST(FakeJvmLocalReferences, EachNativeCallHasAFrameOfItsOwn) {
  FakeJvm jvm;
  fake_jni::Native<decltype(&holdsReferences)> native{holdsReferences};
  // These 10 stay in the implicit frame and do not count toward any native's 16.
  makeReferences(jvm.env(), 10);  // the implicit frame, apart from the natives'
  // Each call's 16 are dropped when it returns, so calls in a row never accumulate.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(native(jvm.env(), nullptr, 16), 16);
  EXPECT_EQ(jvm.localReferencePeak(), 16);
  native(jvm.env(), nullptr, 3);
  // The peak belongs to the last native only, so it falls from 16 to 3.
  EXPECT_EQ(jvm.localReferencePeak(), 3);
  EXPECT_NONFATAL_FAILURE(native(jvm.env(), nullptr, 17), "JNI local refs: 17, exceeds capacity: 16");
}

TEST(FakeJvmThrows, OnTheCallATestNames) {
  FakeJvm jvm;
  JNIEnv* env = jvm.env();
  // The callback runs after setTitle has stored the title, so the "listener" call keeps its title
  // and still leaves IllegalStateException pending.
  jobject frame = jvm.frame("old", [&jvm](const char* title) {
    if (std::string(title) == "listener") jvm.raise("java/lang/IllegalStateException");
  });
  jclass cls = env->GetObjectClass(frame);

  // The second GetMethodID throws, the first does not.
  jvm.throwFrom("GetMethodID", 2);
  jmethodID setTitle = env->GetMethodID(cls, "setTitle", "(Ljava/lang/String;)V");
  ASSERT_NE(setTitle, nullptr);
  EXPECT_EQ(env->GetMethodID(cls, "getTitle", "()Ljava/lang/String;"), nullptr);
  // With no exception named, GetMethodID throws NoSuchMethodError, as a JVM would.
  EXPECT_EQ(jvm.pendingException(), "java/lang/NoSuchMethodError");
  jvm.clearException();

  // The second setTitle throws instead of running; a body may throw after its work.
  jvm.throwFromMethod("setTitle", 2, "java/lang/IllegalStateException");
  env->CallVoidMethod(frame, setTitle, jvm.string("first"));
  EXPECT_FALSE(env->ExceptionCheck());
  env->CallVoidMethod(frame, setTitle, jvm.string("second"));
  EXPECT_TRUE(env->ExceptionCheck());
  EXPECT_EQ(jvm.pendingException(), "java/lang/IllegalStateException");
  jvm.clearException();
  env->CallVoidMethod(frame, setTitle, jvm.string("listener"));
  EXPECT_TRUE(env->ExceptionCheck());
  jvm.clearException();
  // Holds "first" and "listener" only, since the second call threw before it could store its
  // title.
  EXPECT_EQ(jvm.titlesSet(frame), (std::vector<std::optional<std::string>>{"first", "listener"}));

  // Only calls through the JNIEnv are logged; jvm.string, throwFrom and the exception helpers are
  // not.
  EXPECT_EQ(jvm.callLog(), (std::vector<std::string>{"GetObjectClass", "GetMethodID", "GetMethodID", "CallVoidMethod",
                                                     "ExceptionCheck", "CallVoidMethod", "ExceptionCheck",
                                                     "CallVoidMethod", "ExceptionCheck"}));
  // ReleaseStringUTFChars is allowed while an exception is pending, so asking it to throw fails
  // the test.
  EXPECT_NONFATAL_FAILURE(jvm.throwFrom("ReleaseStringUTFChars"), "ReleaseStringUTFChars never throws");
}

}  // namespace
