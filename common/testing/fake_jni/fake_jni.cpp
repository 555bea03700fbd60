/*
 * Imitates the part of a JVM's JNI function table that the natives under test use, over objects
 * that live as long as the FakeJvm, and fails the test wherever HotSpot's -Xcheck:jni would warn.
 * Each JNI entry finds the shared State through its JNIEnv and passes through State::enter, which
 * logs, checks and counts the call and may make it fail as the test planned. Any reference it
 * returns is then held in the current local frame. Calls into Java run a Method's body and leave a
 * check owed until ExceptionCheck, ExceptionOccurred or ExceptionClear. A NativeFrame, constructed
 * around one native's call, gives that native its own frames and drops them when it ends;
 * returnToJava and clearException settle the owed check and, outside a native, reset the frames.
 */
#include "fake_jni.h"

#include <gtest/gtest.h>

#include "java_string_codec.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <deque>
#include <set>

namespace fake_jni {

// One Java object of any kind; which members matter depends on kind, and the fake turns its
// address into a JNI reference and back by casting.
struct Object {
  enum Kind { Instance, String, Class, Array } kind = Instance;
  Object* cls = nullptr;  // the class of an instance, a String or an array
  std::u16string units;   // a String's UTF-16, the truth of its text
  std::string bytes;      // a class's name
  std::vector<Field> fields;    // a class's declared fields and methods
  std::vector<Method> methods;
  // Keyed by field name; a name never set reads as a zeroed jvalue, since the map's operator[]
  // inserts one, so an unset object field is null and an unset int field 0.
  std::map<std::string, jvalue> values;  // an instance's field values
  std::vector<jobject> elements;         // an array's elements
  // The class an array's elements must have, set by NewObjectArray; SetObjectArrayElement compares
  // against it by identity.
  Object* elementClass = nullptr;
  // Frames: the titles given to setTitle, and what else happens on it.
  std::vector<std::optional<std::string>> titlesSet;
  // Called after each setTitle with the title's modified UTF-8, or with null for a null title.
  std::function<void(const char*)> onSetTitle;
};

namespace {

// Maps the Failing enumerators to the JNI function names that throwFrom plans throws for; a value
// outside the switch gives an empty name.
const char* failingName(Failing function) {
  switch (function) {
    case Failing::GetStringUTFChars: return "GetStringUTFChars";
    case Failing::FindClass: return "FindClass";
    case Failing::NewObjectArray: return "NewObjectArray";
    case Failing::NewStringUTF: return "NewStringUTF";
    case Failing::GetFieldID: return "GetFieldID";
    case Failing::GetMethodID: return "GetMethodID";
    case Failing::NewString: return "NewString";
    case Failing::GetStringChars: return "GetStringChars";
  }
  return "";
}

// The functions that HotSpot's -Xcheck:jni lets a native call while an
// exception is pending. They neither report nor settle a check owed after a
// call into Java.
bool allowedWithPendingException(const std::string& function) {
  static const std::set<std::string> allowed = {
      "ExceptionOccurred", "ExceptionDescribe", "ExceptionClear", "ExceptionCheck",
      "PushLocalFrame", "PopLocalFrame", "DeleteGlobalRef", "DeleteLocalRef", "DeleteWeakGlobalRef",
      "IsSameObject", "MonitorExit",
      "ReleaseStringChars", "ReleaseStringUTFChars", "ReleaseStringCritical", "ReleasePrimitiveArrayCritical",
      "ReleaseBooleanArrayElements", "ReleaseByteArrayElements", "ReleaseCharArrayElements",
      "ReleaseShortArrayElements", "ReleaseIntArrayElements", "ReleaseLongArrayElements",
      "ReleaseFloatArrayElements", "ReleaseDoubleArrayElements"};
  return allowed.count(function) != 0;
}

// The functions that settle the check owed after a call into Java.
bool checksForException(const std::string& function) {
  return function == "ExceptionCheck" || function == "ExceptionOccurred" || function == "ExceptionClear" ||
         function == "FatalError";
}

// What a JVM leaves pending when the function fails.
std::string exceptionThrownBy(const std::string& function) {
  // The default when throwFrom is given no exception name: each listed function's usual failure,
  // and RuntimeException for any other function.
  if (function == "FindClass") return "java/lang/NoClassDefFoundError";
  if (function == "GetFieldID") return "java/lang/NoSuchFieldError";
  if (function == "GetMethodID") return "java/lang/NoSuchMethodError";
  if (function == "SetObjectArrayElement") return "java/lang/ArrayStoreException";
  if (function == "GetStringUTFChars" || function == "NewStringUTF" || function == "NewObjectArray" ||
      function == "NewString" || function == "GetStringChars")
    return "java/lang/OutOfMemoryError";
  return "java/lang/RuntimeException";
}

// A planned throw: at the call with this number, this exception.
struct Throw {
  // The 1-based number of the call, among all calls of one JNI function or of one Java method
  // name, that throws.
  int call;
  std::string exception;
};

// Takes the throw planned for call n out of the plan, if there is one.
bool takeThrow(std::vector<Throw>& planned, int n, std::string* exception) {
  // Only the first plan matching call n is taken out; the rest of the plan stays for later calls.
  for (auto it = planned.begin(); it != planned.end(); ++it) {
    if (it->call == n) {
      *exception = it->exception;
      planned.erase(it);
      return true;
    }
  }
  return false;
}

// A reference is the Object's address and nothing is checked on the cast, so only references this
// FakeJvm made may be passed.
Object* object(jobject reference) { return reinterpret_cast<Object*>(reference); }
jobject reference(Object* o) { return reinterpret_cast<jobject>(o); }

}  // namespace

// Everything one FakeJvm owns: the env and function table, objects and classes, call counts and
// planned throws, the string data handed out, the pending exception and the local-reference
// frames.
struct FakeJvm::State {
  struct Env {
    JNIEnv_ env;  // first, so that a JNIEnv* leads back here
    State* state;
  } holder;
  // Kept inside State, which a unique_ptr owns, so the address stored in env.functions stays fixed
  // for the FakeJvm's life.
  JNINativeInterface_ table;
  // A deque of unique_ptr, so each Object's address, which is its reference, stays fixed as more
  // are made; none is freed before the FakeJvm ends.
  std::deque<std::unique_ptr<Object>> objects;
  // One Object per class name, made on first mention by classNamed.
  std::map<std::string, Object*> classes;
  // Calls per JNI function name, counted by enter; planned throws are numbered against these
  // counts.
  std::map<std::string, int> calls;
  std::vector<const char*> log;                     // every call's function name
  std::map<std::string, std::vector<Throw>> throwAt;  // JNI functions' planned throws
  std::map<std::string, int> methodCalls;           // Java methods by name
  // Planned throws of Java methods, counted against methodCalls; methods of different classes that
  // share a name share both counts and plans.
  std::map<std::string, std::vector<Throw>> methodThrowAt;
  const char* checkOwedAfter = nullptr;  // the call into Java not yet followed by a check
  // One GetStringUTFChars result, kept after its release so that releasing the same pointer again
  // finds only released entries and fails the test.
  struct Taken {
    jstring string;
    std::unique_ptr<char[]> bytes;
    bool released;
  };
  std::deque<Taken> taken;  // GetStringUTFChars
  struct TakenChars {
    jstring string;
    std::unique_ptr<jchar[]> chars;  // the units and a sentinel, no terminator
    // The number of units copied, the sentinel not included; ReleaseStringChars overwrites exactly
    // these.
    size_t count;
    bool released;
  };
  std::deque<TakenChars> takenChars;  // GetStringChars
  // The pending exception's class name, empty while none is pending.
  std::string pending;

  // Local references, counted as HotSpot's checked JNI counts them. A frame
  // holds each reference it was given (an object may be held more than once,
  // as a JVM hands out a new reference each time) up to its capacity.
  struct Frame {
    // How many references to each object the frame has given out; release takes them back one at a
    // time.
    std::map<const Object*, int> held;
    int live = 0;
    // Starts at the guaranteed count and grows only through EnsureLocalCapacity; a pushed frame
    // instead gets the capacity it asked for.
    int capacity = kGuaranteedLocalReferences;
    bool pushed = false;    // opened by PushLocalFrame, not by a native's call
    bool reported = false;  // the overflow was reported once, as HotSpot does
  };
  static constexpr int kGuaranteedLocalReferences = 16;
  std::vector<Frame> frames{Frame{}};  // frames[0]: the implicit frame
  std::vector<size_t> natives;         // where each running native's frames begin
  // The most live references the running native has held at once across all its frames;
  // enterNative resets it and localReferencePeak reads it.
  int peak = 0;

  // The frames of the running native (or the implicit frame) begin here.
  size_t nativeBase() const { return natives.empty() ? 0 : natives.back(); }

  // Sums live references over the running native's frames, pushed ones included; with no native
  // running, over every frame from the implicit one up.
  int liveInNative() const {
    int live = 0;
    for (size_t i = nativeBase(); i < frames.size(); ++i) live += frames[i].live;
    return live;
  }

  // A reference that a JNI function gives the native.
  template <typename R>
  R hold(R reference, const char* function) {
    // A null result is no reference and is not counted.
    if (reference == nullptr) return reference;
    Frame& frame = frames.back();
    // The same Object held twice counts twice, so each reference must be deleted separately.
    ++frame.held[reinterpret_cast<const Object*>(reference)];
    ++frame.live;
    if (liveInNative() > peak) peak = liveInNative();
    // Reported once per frame: with capacity 16 the 17th reference fails the test and the 18th
    // adds no second failure.
    if (frame.live > frame.capacity && !frame.reported) {
      frame.reported = true;
      ADD_FAILURE() << "JNI " << function << " made the native hold " << frame.live
                    << " local references (-Xcheck:jni: JNI local refs: " << frame.live
                    << ", exceeds capacity: " << frame.capacity
                    << "); give them back with DeleteLocalRef or ask with EnsureLocalCapacity/PushLocalFrame";
    }
    return reference;
  }

  // DeleteLocalRef: a reference the frame holds is given back. Anything else
  // (the native's own arguments among them, which a JVM keeps apart) is left.
  void release(jobject reference) {
    Frame& frame = frames.back();
    auto found = frame.held.find(reinterpret_cast<const Object*>(reference));
    // Only the top frame is searched, so deleting a reference held in a frame below changes no
    // count.
    if (found == frame.held.end()) return;
    if (--found->second == 0) frame.held.erase(found);
    --frame.live;
  }

  void enterNative() {
    // Records where this native's frames begin, then gives it a fresh frame with the default
    // capacity; its peak starts from zero.
    natives.push_back(frames.size());
    frames.emplace_back();
    peak = 0;
  }

  // The native has returned: its frames go, pushed ones it left open included.
  void leaveNative() {
    // Truncates to the first frame the native was given, dropping that frame and every frame above
    // it.
    frames.resize(natives.back());
    natives.pop_back();
    // A check owed from inside the native is not carried over to its caller.
    checkOwedAfter = nullptr;
  }

  Object* make(Object::Kind kind, Object* cls) {
    objects.push_back(std::make_unique<Object>());
    objects.back()->kind = kind;
    objects.back()->cls = cls;
    return objects.back().get();
  }

  Object* newString(std::u16string units) {
    // Every String's class is the single Object named java/lang/String, made here if nothing has
    // made it yet.
    Object* string = make(Object::String, classNamed("java/lang/String"));
    string->units = std::move(units);
    return string;
  }

  // Finds or makes the class object for a name; class objects themselves have no class (cls stays
  // null).
  Object* classNamed(const std::string& name) {
    auto found = classes.find(name);
    if (found != classes.end()) return found->second;
    Object* c = make(Object::Class, nullptr);
    c->bytes = name;
    classes[name] = c;
    return c;
  }

  // Fails the test where HotSpot's -Xcheck:jni would warn about the call.
  void checkStrictness(const char* function) {
    // Settling comes before the allowed-list return, so ExceptionCheck and its kin clear the owed
    // check even though they return early.
    if (checksForException(function)) checkOwedAfter = nullptr;
    // Functions allowed with a pending exception also skip the owed-check report, so a
    // DeleteLocalRef between a call into Java and its check passes and the check stays owed.
    if (allowedWithPendingException(function)) return;
    if (!pending.empty())
      ADD_FAILURE() << "JNI " << function << " called while " << pending
                    << " is pending (-Xcheck:jni: JNI call made with exception pending)";
    if (checkOwedAfter != nullptr) {
      ADD_FAILURE() << "JNI " << function << " called after " << checkOwedAfter
                    << " without ExceptionCheck or ExceptionOccurred in between (-Xcheck:jni: JNI call made"
                    << " without checking exceptions when required to from " << checkOwedAfter << ")";
      checkOwedAfter = nullptr;  // reported once, as HotSpot does
    }
  }

  // Checks and counts a call, and tells whether the test asked this one to
  // throw; the exception is then pending.
  bool enter(const char* function) {
    // Every call is logged and checked, including one that then fails by plan.
    log.push_back(function);
    checkStrictness(function);
    // n is 1-based: a function's first call has n equal to 1.
    int n = ++calls[function];
    std::string exception;
    // For an unplanned function, throwAt[function] creates an empty plan, from which nothing is
    // taken.
    if (!takeThrow(throwAt[function], n, &exception)) return false;
    pending = exception;
    return true;
  }

  // A call into Java has returned: the native owes a check before its next
  // JNI call, whether or not the method threw.
  void leaveJava(const char* function) { checkOwedAfter = function; }

  // Runs a Java method, or throws instead when the test asked for it.
  jobject invoke(jobject obj, jmethodID id, const std::vector<jvalue>& args);

  // Sets the exception a function throws on its own account, apart from any plan; it replaces
  // whatever was pending.
  void raise(const char* exceptionClass) { pending = exceptionClass; }
};

namespace {

// Works because Env is standard layout with the JNIEnv_ as its first member, so the env pointer a
// native gets is the Env's own address.
FakeJvm::State& stateOf(JNIEnv* env) {
  return *reinterpret_cast<FakeJvm::State::Env*>(env)->state;
}

// Entries that the natives do not use: any call fails the test.
const char* slotName(size_t slot) {
  // Built once from the same included list that fills the table, mapping each entry's index (its
  // offset divided by a pointer's size) to its name; an index not in the list gives "?".
  static std::map<size_t, const char*> names = [] {
    std::map<size_t, const char*> m;
#define X(name) m[offsetof(JNINativeInterface_, name) / sizeof(void*)] = #name;
#include "jni_functions.inc"
#undef X
    return m;
  }();
  auto found = names.find(slot);
  return found == names.end() ? "?" : found->second;
}

// Stands in for each table entry the fake does not implement; Slot names the entry in the failure
// message, and R and A are deduced from the entry's own function type when it is assigned.
template <size_t Slot, typename R, typename... A>
R JNICALL unexpected(A...) {
  ADD_FAILURE() << "unexpected JNI call: " << slotName(Slot);
  return R();
}

// The same for entries whose type ends in a C ellipsis, which the first overload's type can't
// match.
template <size_t Slot, typename R, typename... A>
R JNICALL unexpected(A..., ...) {
  ADD_FAILURE() << "unexpected JNI call: " << slotName(Slot);
  return R();
}

// The argument values of a call, read by the method's signature.
std::vector<jvalue> readArguments(const std::string& signature, va_list args) {
  // Walks the signature between '(' and ')', one parameter per loop, taking each value from the
  // va_list by its promoted type.
  std::vector<jvalue> values;
  for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
    jvalue v{};
    // The parameter's first character decides how it is read: '[' makes any array an object
    // reference, whatever its element type.
    char type = signature[i];
    while (signature[i] == '[') ++i;
    // Moves i to the parameter's last character so the loop's ++i lands on the next one; for
    // (I[Ljava/lang/String;J)V the values are read as jint, jobject and jlong.
    if (signature[i] == 'L') i = signature.find(';', i);
    // Narrower integer types and jboolean arrive promoted to int, and jfloat to double, as C
    // variadic calls pass them.
    if (type == 'L' || type == '[') v.l = va_arg(args, jobject);
    else if (type == 'J') v.j = va_arg(args, jlong);
    else if (type == 'F' || type == 'D') v.d = va_arg(args, double);
    else v.i = va_arg(args, jint);
    values.push_back(v);
  }
  return values;
}

std::vector<jvalue> readArguments(const std::string& signature, const jvalue* args) {
  std::vector<jvalue> values;
  // n counts parameters while i walks the signature, so one jvalue is copied per parameter, in
  // order.
  for (size_t i = 1, n = 0; i < signature.size() && signature[i] != ')'; ++i, ++n) {
    while (signature[i] == '[') ++i;
    if (signature[i] == 'L') i = signature.find(';', i);
    values.push_back(args[n]);
  }
  return values;
}

// The ID must be the address of one of the object's own class's fields; no other class is
// searched.
const Field* fieldOf(Object* o, jfieldID id) {
  const Field* field = reinterpret_cast<const Field*>(id);
  if (o == nullptr || o->kind != Object::Instance) {
    ADD_FAILURE() << "field read on a null or non-instance object";
    return nullptr;
  }
  for (const Field& f : o->cls->fields)
    if (&f == field) return field;
  ADD_FAILURE() << "field ID of another class";
  return nullptr;
}

jclass JNICALL GetObjectClass(JNIEnv* env, jobject obj) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("GetObjectClass")) return nullptr;
  if (obj == nullptr) {
    ADD_FAILURE() << "GetObjectClass of null";
    return nullptr;
  }
  // The class reference is a new local reference, counted like any other.
  return s.hold(reinterpret_cast<jclass>(object(obj)->cls), "GetObjectClass");
}

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("FindClass")) return nullptr;
  // Only classes the fake already has are found: those defined by the test, java/lang/String,
  // java/lang/Object, and any made for an array or an exception.
  auto found = s.classes.find(name);
  if (found == s.classes.end()) {
    s.raise("java/lang/NoClassDefFoundError");
    return nullptr;
  }
  return s.hold(reinterpret_cast<jclass>(found->second), "FindClass");
}

jfieldID JNICALL GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("GetFieldID")) return nullptr;
  // A field ID is the Field's address inside its class's vector, valid while that vector is not
  // replaced.
  for (const Field& f : object(cls)->fields) {
    if (f.name == name && f.signature == signature) return reinterpret_cast<jfieldID>(const_cast<Field*>(&f));
  }
  s.raise("java/lang/NoSuchFieldError");
  return nullptr;
}

jobject JNICALL GetObjectField(JNIEnv* env, jobject obj, jfieldID id) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("GetObjectField")) return nullptr;
  const Field* field = fieldOf(object(obj), id);
  // The stored reference is handed out as a new local reference; a field never set gives null,
  // which is not counted.
  return field ? s.hold(object(obj)->values[field->name].l, "GetObjectField") : nullptr;
}

jint JNICALL GetIntField(JNIEnv* env, jobject obj, jfieldID id) {
  if (stateOf(env).enter("GetIntField")) return 0;
  const Field* field = fieldOf(object(obj), id);
  // A rejected field reads as 0, after fieldOf has already failed the test.
  return field ? object(obj)->values[field->name].i : 0;
}

jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("GetMethodID")) return nullptr;
  // Matched by name and signature together, so a method with the same name but another signature
  // is not found.
  for (const Method& m : object(cls)->methods) {
    if (m.name == name && m.signature == signature) return reinterpret_cast<jmethodID>(const_cast<Method*>(&m));
  }
  s.raise("java/lang/NoSuchMethodError");
  return nullptr;
}

// Reads the signature through the ID without checking it, so the arguments can only be read for a
// valid method ID.
const std::string& signatureOf(jmethodID id) { return reinterpret_cast<const Method*>(id)->signature; }

// One call into Java through a Call function: the function's own failure or
// the method's throw leaves an exception pending, and either way the native
// owes a check afterwards.
jobject callJava(JNIEnv* env, const char* function, jobject obj, jmethodID id, const std::vector<jvalue>& args) {
  FakeJvm::State& s = stateOf(env);
  // On a planned failure the body does not run; otherwise its result, null included, is held in
  // the current frame.
  jobject result = s.enter(function) ? nullptr : s.hold(s.invoke(obj, id, args), function);
  // The check is owed even after the call itself failed.
  s.leaveJava(function);
  return result;
}

jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
  // Counted under the plain name, so counts and planned throws for CallObjectMethod cover the V
  // and A forms as well.
  return callJava(env, "CallObjectMethod", obj, id, readArguments(signatureOf(id), args));
}

jobject JNICALL CallObjectMethodA(JNIEnv* env, jobject obj, jmethodID id, const jvalue* args) {
  return callJava(env, "CallObjectMethod", obj, id, readArguments(signatureOf(id), args));
}

jobject JNICALL CallObjectMethod(JNIEnv* env, jobject obj, jmethodID id, ...) {
  va_list args;
  va_start(args, id);
  // The variadic form forwards its va_list to the V form, so all three forms share one path.
  jobject result = CallObjectMethodV(env, obj, id, args);
  va_end(args);
  return result;
}

void JNICALL CallVoidMethodV(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
  callJava(env, "CallVoidMethod", obj, id, readArguments(signatureOf(id), args));
}

void JNICALL CallVoidMethodA(JNIEnv* env, jobject obj, jmethodID id, const jvalue* args) {
  callJava(env, "CallVoidMethod", obj, id, readArguments(signatureOf(id), args));
}

void JNICALL CallVoidMethod(JNIEnv* env, jobject obj, jmethodID id, ...) {
  va_list args;
  va_start(args, id);
  CallVoidMethodV(env, obj, id, args);
  va_end(args);
}

jboolean JNICALL ExceptionCheck(JNIEnv* env) {
  FakeJvm::State& s = stateOf(env);
  // ExceptionCheck can't be planned to fail (throwFrom refuses it), so enter's answer is not
  // needed.
  s.enter("ExceptionCheck");
  return s.pending.empty() ? JNI_FALSE : JNI_TRUE;
}

// A local reference to an instance of the pending exception's class.
jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
  FakeJvm::State& s = stateOf(env);
  s.enter("ExceptionOccurred");
  if (s.pending.empty()) return nullptr;
  // Each call makes a new throwable object of the pending class, so two calls give two references,
  // both counted.
  return s.hold(reinterpret_cast<jthrowable>(s.make(Object::Instance, s.classNamed(s.pending))), "ExceptionOccurred");
}

// Objects live as long as the FakeJvm; only the reference is given back.
void JNICALL DeleteLocalRef(JNIEnv* env, jobject reference) {
  FakeJvm::State& s = stateOf(env);
  s.enter("DeleteLocalRef");
  // A null reference is ignored.
  if (reference != nullptr) s.release(reference);
}

jint JNICALL EnsureLocalCapacity(JNIEnv* env, jint capacity) {
  FakeJvm::State& s = stateOf(env);
  // A planned failure returns JNI_ENOMEM and leaves the exception pending.
  if (s.enter("EnsureLocalCapacity")) return JNI_ENOMEM;
  if (capacity < 0) {
    ADD_FAILURE() << "EnsureLocalCapacity of a negative capacity";
    return JNI_ERR;
  }
  FakeJvm::State::Frame& frame = s.frames.back();
  // Capacity only grows, to room for `capacity` more beyond those live: with 10 live and capacity
  // 16, asking for 8 gives 18 and asking for 4 leaves 16.
  if (frame.live + capacity > frame.capacity) frame.capacity = frame.live + capacity;
  return JNI_OK;
}

jint JNICALL PushLocalFrame(JNIEnv* env, jint capacity) {
  FakeJvm::State& s = stateOf(env);
  // PushLocalFrame is among the functions allowed with a pending exception, so throwFrom plans no
  // failure for it and enter's answer is ignored.
  s.enter("PushLocalFrame");
  if (capacity < 0) {
    ADD_FAILURE() << "PushLocalFrame of a negative capacity";
    return JNI_ERR;
  }
  s.frames.emplace_back();
  // Exactly the capacity asked for, 0 included, not the default 16.
  s.frames.back().capacity = capacity;
  s.frames.back().pushed = true;
  return JNI_OK;
}

// Drops the frame's references and gives `result` a new one in the frame below.
jobject JNICALL PopLocalFrame(JNIEnv* env, jobject result) {
  FakeJvm::State& s = stateOf(env);
  s.enter("PopLocalFrame");
  // Only a frame opened by PushLocalFrame may be popped; neither the implicit frame nor a native's
  // first frame can be.
  if (!s.frames.back().pushed) {
    ADD_FAILURE() << "PopLocalFrame without PushLocalFrame";
    return nullptr;
  }
  s.frames.pop_back();
  // The result gets a fresh reference in the frame now on top; a null result stays null and is not
  // counted.
  return s.hold(result, "PopLocalFrame");
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* bytes) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("NewStringUTF")) return nullptr;
  if (bytes == nullptr) {
    ADD_FAILURE() << "NewStringUTF of a null pointer";
    return nullptr;
  }
  // The bytes are decoded as modified UTF-8; when decoding fails the test fails with the bytes
  // printed, and no String is made.
  std::optional<std::u16string> units = unitsOfModifiedUtf8(bytes);
  if (!units) {
    ADD_FAILURE() << "NewStringUTF of bytes that are not modified UTF-8 (-Xcheck:jni: input is not valid Modified"
                  << " UTF-8): " << testing::PrintToString(std::string(bytes));
    return nullptr;
  }
  return s.hold(reinterpret_cast<jstring>(s.newString(std::move(*units))), "NewStringUTF");
}

jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize length) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("NewString")) return nullptr;
  // A zero length with null chars is accepted and makes an empty String.
  if (length < 0 || (chars == nullptr && length > 0)) {
    ADD_FAILURE() << "NewString with a negative length or without units";
    return nullptr;
  }
  // The units are copied into the String, so the caller's buffer may be reused at once.
  std::u16string units(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
  return s.hold(reinterpret_cast<jstring>(s.newString(std::move(units))), "NewString");
}

// The String that a native passes, or null after failing the test.
Object* stringArgument(jstring str, const char* function) {
  // Anything but a String object, such as a class or an array, fails the test.
  if (str == nullptr || object(str)->kind != Object::String) {
    ADD_FAILURE() << function << " of a null or non-String reference";
    return nullptr;
  }
  return object(str);
}

jsize JNICALL GetStringLength(JNIEnv* env, jstring str) {
  // GetStringLength can't be planned to fail, so enter's answer is ignored; a bad reference gives
  // length 0.
  stateOf(env).enter("GetStringLength");
  Object* string = stringArgument(str, "GetStringLength");
  return string != nullptr ? static_cast<jsize>(string->units.size()) : 0;
}

// Units outside the String throw, as in a JVM; nothing is written then.
void JNICALL GetStringRegion(JNIEnv* env, jstring str, jsize start, jsize length, jchar* buffer) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("GetStringRegion")) return;
  Object* string = stringArgument(str, "GetStringRegion");
  if (string == nullptr) return;
  const jsize size = static_cast<jsize>(string->units.size());
  // Written as start > size - length so that no sum can overflow: with size 5, start 3 and length
  // 3, 3 > 2 throws, while start 2 and length 3 copies units 2 to 4.
  if (start < 0 || length < 0 || start > size - length) {
    s.raise("java/lang/StringIndexOutOfBoundsException");
    return;
  }
  // Copies the units only; no terminator is written after them.
  std::memcpy(buffer, string->units.data() + start, static_cast<size_t>(length) * sizeof(jchar));
}

// The JNI promises no terminator after the units: a unit that is not 0
// follows them, so that a native that looks for one reads on into it.
constexpr jchar kAfterTheUnits = 0xFFFF;

const jchar* JNICALL GetStringChars(JNIEnv* env, jstring str, jboolean* isCopy) {
  FakeJvm::State& s = stateOf(env);
  // The plan is consulted before the argument is checked, so a planned failure still reports a bad
  // String.
  bool fail = s.enter("GetStringChars");
  Object* string = stringArgument(str, "GetStringChars");
  if (string == nullptr || fail) return nullptr;
  const size_t count = string->units.size();
  // The copy stays in takenChars until the FakeJvm ends, so its address outlives the release; only
  // its contents change.
  s.takenChars.push_back({str, std::make_unique<jchar[]>(count + 1), count, false});
  jchar* chars = s.takenChars.back().chars.get();
  std::memcpy(chars, string->units.data(), count * sizeof(jchar));
  // For "ab" the buffer holds 'a', 'b' and 0xFFFF.
  chars[count] = kAfterTheUnits;
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return chars;
}

void JNICALL ReleaseStringChars(JNIEnv* env, jstring str, const jchar* chars) {
  FakeJvm::State& s = stateOf(env);
  s.enter("ReleaseStringChars");
  // Newest first; a pointer already released is skipped, so releasing it a second time fails the
  // test.
  for (auto it = s.takenChars.rbegin(); it != s.takenChars.rend(); ++it) {
    FakeJvm::State::TakenChars& t = *it;
    if (t.chars.get() != chars || t.released) continue;
    EXPECT_EQ(t.string, str) << "ReleaseStringChars with another String than its units came from";
    t.released = true;
    // Units read after their release show up as a wrong text.
    for (size_t i = 0; i < t.count; ++i) t.chars[i] = u'#';
    return;
  }
  ADD_FAILURE() << "ReleaseStringChars of a pointer that is not held";
}

const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy) {
  FakeJvm::State& s = stateOf(env);
  bool fail = s.enter("GetStringUTFChars");
  Object* string = stringArgument(str, "GetStringUTFChars");
  if (string == nullptr || fail) return nullptr;
  const std::string bytes = modifiedUtf8Of(string->units);
  // The copy includes the terminator after the bytes, and stays in taken until the FakeJvm ends.
  s.taken.push_back({str, std::make_unique<char[]>(bytes.size() + 1), false});
  std::memcpy(s.taken.back().bytes.get(), bytes.c_str(), bytes.size() + 1);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return s.taken.back().bytes.get();
}

void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring str, const char* chars) {
  FakeJvm::State& s = stateOf(env);
  s.enter("ReleaseStringUTFChars");
  // Newest first: a native releases what it took last.
  for (auto it = s.taken.rbegin(); it != s.taken.rend(); ++it) {
    FakeJvm::State::Taken& t = *it;
    if (t.bytes.get() != chars || t.released) continue;
    EXPECT_EQ(t.string, str) << "ReleaseStringUTFChars with another String than its bytes came from";
    t.released = true;
    // Bytes read after their release show up as a wrong text, as with a JVM
    // that has reused the memory.
    std::memset(t.bytes.get(), '#', std::strlen(t.bytes.get()));
    return;
  }
  ADD_FAILURE() << "ReleaseStringUTFChars of a pointer that is not held";
}

jobjectArray JNICALL NewObjectArray(JNIEnv* env, jsize length, jclass elementClass, jobject initial) {
  FakeJvm::State& s = stateOf(env);
  if (s.enter("NewObjectArray")) return nullptr;
  // A negative length or an element class that is not a class object fails the test without any
  // exception.
  if (length < 0 || elementClass == nullptr || object(elementClass)->kind != Object::Class) {
    ADD_FAILURE() << "NewObjectArray with a negative length or without a class";
    return nullptr;
  }
  // The array's class gets the JVM's array name, e.g. [Ljava/lang/String; for String elements,
  // made once per element class.
  Object* array = s.make(Object::Array, s.classNamed("[L" + object(elementClass)->bytes + ";"));
  array->elementClass = object(elementClass);
  // Every element starts as `initial`.
  array->elements.assign(static_cast<size_t>(length), initial);
  return s.hold(reinterpret_cast<jobjectArray>(array), "NewObjectArray");
}

void JNICALL SetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
  if (stateOf(env).enter("SetObjectArrayElement")) return;
  Object* a = object(array);
  if (a == nullptr || a->kind != Object::Array) {
    ADD_FAILURE() << "SetObjectArrayElement on a null or non-array reference";
    return;
  }
  // Valid indices run from 0 to size - 1; an index out of range fails the test rather than
  // throwing.
  if (index < 0 || static_cast<size_t>(index) >= a->elements.size()) {
    ADD_FAILURE() << "SetObjectArrayElement index " << index << " outside 0.." << a->elements.size();
    return;
  }
  // The class must match exactly: classes here have no superclass, so an element must have the
  // array's element class itself.
  if (value != nullptr && object(value)->cls != a->elementClass) {
    ADD_FAILURE() << "SetObjectArrayElement of an element of another class";
    return;
  }
  a->elements[static_cast<size_t>(index)] = value;
}

}  // namespace

// Looks for the method by address among the object's own class's methods; the planned throw is
// checked first, so a call that throws runs no body.
jobject FakeJvm::State::invoke(jobject obj, jmethodID id, const std::vector<jvalue>& args) {
  const Method* method = reinterpret_cast<const Method*>(id);
  for (const Method& m : object(obj)->cls->methods) {
    if (&m != method) continue;
    std::string exception;
    // Counts calls per method name: after throwFromMethod("setTitle", 2, ...) with none made yet,
    // the second setTitle throws and its body does not run.
    if (takeThrow(methodThrowAt[m.name], ++methodCalls[m.name], &exception)) {
      pending = exception;
      return nullptr;
    }
    return m.body(obj, args);
  }
  ADD_FAILURE() << "method ID of another class";
  return nullptr;
}

FakeJvm::FakeJvm() : state_(std::make_unique<State>()) {
  JNINativeInterface_& t = state_->table;
  // Zeroed first, then every entry in the included list set to fail the test when called, then the
  // implemented entries replace their own.
  std::memset(&t, 0, sizeof t);
// Slot is the entry's index in the table, its offset divided by a pointer's size, the same key
// slotName uses.
#define X(name) t.name = unexpected<offsetof(JNINativeInterface_, name) / sizeof(void*)>;
#include "jni_functions.inc"
#undef X
  t.GetObjectClass = GetObjectClass;
  t.FindClass = FindClass;
  t.GetFieldID = GetFieldID;
  t.GetObjectField = GetObjectField;
  t.GetIntField = GetIntField;
  t.GetMethodID = GetMethodID;
  t.CallObjectMethod = CallObjectMethod;
  t.CallObjectMethodV = CallObjectMethodV;
  t.CallObjectMethodA = CallObjectMethodA;
  t.CallVoidMethod = CallVoidMethod;
  t.CallVoidMethodV = CallVoidMethodV;
  t.CallVoidMethodA = CallVoidMethodA;
  t.ExceptionCheck = ExceptionCheck;
  t.ExceptionOccurred = ExceptionOccurred;
  t.DeleteLocalRef = DeleteLocalRef;
  t.EnsureLocalCapacity = EnsureLocalCapacity;
  t.PushLocalFrame = PushLocalFrame;
  t.PopLocalFrame = PopLocalFrame;
  t.NewStringUTF = NewStringUTF;
  t.NewString = NewString;
  t.GetStringLength = GetStringLength;
  t.GetStringRegion = GetStringRegion;
  t.GetStringChars = GetStringChars;
  t.ReleaseStringChars = ReleaseStringChars;
  t.GetStringUTFChars = GetStringUTFChars;
  t.ReleaseStringUTFChars = ReleaseStringUTFChars;
  t.NewObjectArray = NewObjectArray;
  t.SetObjectArrayElement = SetObjectArrayElement;
  // The env points to this State's own table and the holder back to the State, which is how
  // stateOf finds it.
  state_->holder.env.functions = &t;
  state_->holder.state = state_.get();
  // Made up front so that FindClass can find both from the first call.
  state_->classNamed("java/lang/String");
  state_->classNamed("java/lang/Object");
}

FakeJvm::~FakeJvm() {
  // String data taken from the fake and not given back fails the test when the FakeJvm ends.
  EXPECT_EQ(unreleasedStrings(), 0)
      << "GetStringUTFChars without ReleaseStringUTFChars, or GetStringChars without ReleaseStringChars";
}

JNIEnv* FakeJvm::env() { return &state_->holder.env; }

jstring FakeJvm::string(const char* bytes) {
  // A null pointer gives a null String.
  if (bytes == nullptr) return nullptr;
  std::optional<std::u16string> units = unitsOfModifiedUtf8(bytes);
  if (!units) {
    ADD_FAILURE() << "no Java String has the bytes " << testing::PrintToString(std::string(bytes))
                  << ": they are not modified UTF-8";
    return nullptr;
  }
  return utf16String(*units);
}

jstring FakeJvm::utf16String(const std::u16string& units) {
  // Test-made Strings are not held in any frame, so they count as no local reference of the
  // native.
  return reinterpret_cast<jstring>(state_->newString(units));
}

std::optional<std::string> FakeJvm::text(jobject string) const {
  std::optional<std::u16string> units = utf16(string);
  if (!units) return std::nullopt;
  // Null gives nullopt; otherwise the String's units are encoded as modified UTF-8.
  return modifiedUtf8Of(*units);
}

std::optional<std::u16string> FakeJvm::utf16(jobject string) const {
  if (string == nullptr) return std::nullopt;
  // A non-String fails the test, but its units, empty for every other kind, are still returned.
  EXPECT_EQ(object(string)->kind, Object::String);
  return object(string)->units;
}

jclass FakeJvm::defineClass(const std::string& name, std::vector<Field> fields,
                            std::vector<Method> methods) {
  Object* c = state_->classNamed(name);
  // Moves new vectors into an existing class, so field and method IDs taken from it earlier no
  // longer match.
  c->fields = std::move(fields);
  c->methods = std::move(methods);
  return reinterpret_cast<jclass>(c);
}

// The instance starts with no field values, so every field reads as null or 0 until set.
jobject FakeJvm::newObject(jclass cls) { return reference(state_->make(Object::Instance, object(cls))); }

void FakeJvm::setField(jobject obj, const std::string& name, jobject value) {
  object(obj)->values[name].l = value;
}

void FakeJvm::setField(jobject obj, const std::string& name, jint value) {
  object(obj)->values[name].i = value;
}

jobject FakeJvm::objectField(jobject obj, const std::string& name) const {
  return object(obj)->values[name].l;
}

jint FakeJvm::intField(jobject obj, const std::string& name) const { return object(obj)->values[name].i; }

std::vector<std::optional<std::string>> FakeJvm::strings(jobject array) const {
  std::vector<std::optional<std::string>> result;
  Object* a = object(array);
  // Only an array whose element class is java/lang/String passes.
  if (a == nullptr || a->kind != Object::Array || a->elementClass->bytes != "java/lang/String") {
    ADD_FAILURE() << "not a String array";
    return result;
  }
  // A null element gives nullopt in its place.
  for (jobject e : a->elements) result.push_back(text(e));
  return result;
}

std::vector<std::optional<std::u16string>> FakeJvm::utf16Strings(jobject array) const {
  std::vector<std::optional<std::u16string>> result;
  for (const std::optional<std::string>& bytes : strings(array)) {
    // Each text is decoded back from modified UTF-8; null elements stay nullopt.
    result.push_back(bytes ? unitsOfModifiedUtf8(*bytes) : std::nullopt);
  }
  return result;
}

jobject FakeJvm::registryKey(const char* path, jint hKey) {
  const char* name = "com/mervalon/util/win32/RegistryKey";
  // The class and its two fields are defined only on first use, so every key shares one class and
  // field IDs stay valid between keys.
  if (state_->classes.count(name) == 0) {
    std::vector<Field> fields;
    fields.push_back({"path", "Ljava/lang/String;"});
    fields.push_back({"hKey", "I"});
    defineClass(name, std::move(fields));
  }
  jclass cls = reinterpret_cast<jclass>(state_->classes[name]);
  jobject key = newObject(cls);
  // path gets a test-made String, null when path is null, and hKey the given int.
  setField(key, "path", string(path));
  setField(key, "hKey", hKey);
  return key;
}

jobject FakeJvm::frame(const char* title, std::function<void(const char*)> onSetTitle) {
  // Returns the stored title reference; callJava then holds it as a new local reference.
  MethodBody getTitle = [](jobject self, const std::vector<jvalue>&) {
    return object(self)->values["title"].l;
  };
  MethodBody setTitle = [](jobject self, const std::vector<jvalue>& args) -> jobject {
    Object* frame = object(self);
    frame->values["title"].l = args.at(0).l;
    // A null title gives nullopt in titlesSet and a null pointer to onSetTitle; `title` is still
    // in scope while the callback runs, so the bytes stay valid.
    const std::string title = args[0].l ? modifiedUtf8Of(object(args[0].l)->units) : "";
    const char* bytes = args[0].l ? title.c_str() : nullptr;
    frame->titlesSet.push_back(bytes ? std::optional<std::string>(bytes) : std::nullopt);
    if (frame->onSetTitle) frame->onSetTitle(bytes);
    return nullptr;
  };
  const char* name = "java/awt/Frame";
  // Defined once with both methods; later frames share the class, so method IDs stay valid from
  // one frame to the next.
  if (state_->classes.count(name) == 0) {
    std::vector<Method> methods;
    methods.push_back({"getTitle", "()Ljava/lang/String;", getTitle});
    methods.push_back({"setTitle", "(Ljava/lang/String;)V", setTitle});
    defineClass(name, {}, std::move(methods));
  }
  jclass cls = reinterpret_cast<jclass>(state_->classes[name]);
  jobject frame = newObject(cls);
  setField(frame, "title", string(title));
  // Each frame keeps its own callback, while the method bodies are shared by all frames.
  object(frame)->onSetTitle = std::move(onSetTitle);
  return frame;
}

jobject FakeJvm::frameTitle(jobject frame) const { return object(frame)->values["title"].l; }

std::vector<std::optional<std::string>> FakeJvm::titlesSet(jobject frame) const {
  return object(frame)->titlesSet;
}

void FakeJvm::throwFrom(const std::string& function, int nth, const std::string& exception) {
  // Functions allowed with a pending exception can't be planned to fail.
  if (allowedWithPendingException(function)) {
    ADD_FAILURE() << function << " never throws";
    return;
  }
  // A JVM has no failure for these: GetStringLength of a String, and
  // GetStringRegion within its bounds (outside them the fake throws itself).
  if (function == "GetStringLength" || function == "GetStringRegion") {
    ADD_FAILURE() << function << " can't fail within the String's bounds";
    return;
  }
  // nth counts from the calls already made: after two FindClass calls, throwFrom("FindClass", 1)
  // makes the third throw. An empty exception name takes the function's default.
  state_->throwAt[function].push_back({calls(function) + nth, exception.empty() ? exceptionThrownBy(function) : exception});
}

void FakeJvm::failCall(Failing function, int nth) { throwFrom(failingName(function), nth); }

void FakeJvm::throwFromMethod(const std::string& method, int nth, const std::string& exception) {
  // Numbered the same way, against the calls of that method name made so far; the exception name
  // is used as given.
  state_->methodThrowAt[method].push_back({state_->methodCalls[method] + nth, exception});
}

// Sets the pending exception directly, with no call counted and no check owed.
void FakeJvm::raise(const std::string& exceptionClass) { state_->pending = exceptionClass; }

void FakeJvm::returnToJava() {
  // The caller has control again, so no check is owed any longer.
  state_->checkOwedAfter = nullptr;
  // While a native runs its frames are kept; otherwise they collapse to one fresh implicit frame,
  // so references from earlier calls no longer count.
  if (!state_->natives.empty()) return;
  state_->frames.assign(1, State::Frame{});
  state_->peak = 0;
}

int FakeJvm::localReferencePeak() const { return state_->peak; }

// Construction gives the native its own frames, and the end drops them together with any check the
// native still owed.
FakeJvm::NativeFrame::NativeFrame(JNIEnv* env) : env_(env) { stateOf(env_).enterNative(); }

FakeJvm::NativeFrame::~NativeFrame() { stateOf(env_).leaveNative(); }

int FakeJvm::calls(const std::string& function) const {
  auto found = state_->calls.find(function);
  // 0 for a function never called.
  return found == state_->calls.end() ? 0 : found->second;
}

std::vector<std::string> FakeJvm::callLog() const {
  // Only calls that went through enter appear, in call order; calls to unimplemented entries are
  // not logged.
  return std::vector<std::string>(state_->log.begin(), state_->log.end());
}

int FakeJvm::unreleasedStrings() const {
  int n = 0;
  // Counts unreleased UTF-8 and UTF-16 results together.
  for (const State::Taken& t : state_->taken) n += t.released ? 0 : 1;
  for (const State::TakenChars& t : state_->takenChars) n += t.released ? 0 : 1;
  return n;
}

std::string FakeJvm::pendingException() const { return state_->pending; }

// The Java caller catches the exception after the native has returned.
void FakeJvm::clearException() {
  // Clears the pending exception, then settles the owed check and the frames as returnToJava does.
  state_->pending.clear();
  returnToJava();
}

}  // namespace fake_jni
