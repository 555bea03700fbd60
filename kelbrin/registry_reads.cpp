#include "registry_reads.h"

#include "registry_lookup.h"
#include "registry_text.h"

namespace {

// The most bytes a read of data may give: workBufferSize characters.
constexpr DWORD limitBytes = workBufferSize * sizeof(wchar_t);

// The heap block for long text: the limit of characters, then room for their
// ANSI form and its terminator (at most three bytes a unit, in the UTF-8 code
// page), so that one block serves the whole read.
constexpr std::size_t heapUnits = workBufferSize + (workBufferSize * 3 + 2) / sizeof(wchar_t);
static_assert(heapUnits * sizeof(wchar_t) >= limitBytes + workBufferSize * 3 + 1,
              "the heap block holds the limit of characters and their longest ANSI form");

// The types whose data the wide functions give as UTF-16 (and the ANSI
// functions in the ANSI code page); any other type's data are bytes to both.
bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// True when the ANSI code page has characters of more than one byte
// (double-byte code pages, UTF-8). There the ANSI functions' own conversion
// of a name may differ from MultiByteToWideChar's where bytes stand for no
// character, and may even keep such bytes as U+0000 inside the name (Wine
// does, for a lead byte without its trail byte): a name no terminated text
// can spell.
bool multiByteCodePage() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

// The units before the first zero unit, at most `count`.
std::size_t textLength(const wchar_t* units, std::size_t count) {
  std::size_t length = 0;
  while (length < count && units[length] != L'\0') ++length;
  return length;
}

// The String of `count` units at the start of the space, whose rest lends
// room for the text's ANSI form.
Made makeStringOfUnits(JNIEnv* env, const ReadSpace& space, std::size_t count, jstring* string) {
  const std::size_t used = count * sizeof(wchar_t);
  return makeJavaString(env, space.units(), count, reinterpret_cast<char*>(space.bytes() + used), space.size() - used,
                        string);
}

// A name read by `enumerate` (a RegEnum...W call given the name's room and
// its capacity in characters), into the heap block once the work buffer is
// too small for it. On success *length is the name's length.
template <typename Enumerate>
LONG readName(ReadSpace* space, DWORD* length, Enumerate enumerate) {
  *length = space->readCapacity() / sizeof(wchar_t);
  LONG status = enumerate(space->units(), length);
  if (status != ERROR_MORE_DATA || space->onHeap()) return status;
  if (!space->moveToHeap()) return ERROR_OUTOFMEMORY;
  *length = space->readCapacity() / sizeof(wchar_t);
  return enumerate(space->units(), length);
}

}  // namespace

DWORD ReadSpace::readCapacity() const { return onHeap_ ? limitBytes : static_cast<DWORD>(size_); }

bool ReadSpace::moveToHeap() {
  const std::size_t units = heapUnits;
  wchar_t* block = block_.take(units);
  if (block == nullptr) return false;
  units_ = block;
  size_ = units * sizeof(wchar_t);
  onHeap_ = true;
  return true;
}

bool readValue(HKEY root, const char* path, const char* name, ReadSpace* space, ValueData* data) {
  HKEY key = openKey(root, path, KEY_READ);
  if (key == nullptr) return false;
  auto query = [&](const wchar_t* valueName) {
    data->size = space->readCapacity();
    LONG status = RegQueryValueExW(key, valueName, nullptr, &data->type, space->bytes(), &data->size);
    // Longer than the work buffer holds, within the limit: once more, into
    // the heap block.
    if (status != ERROR_MORE_DATA || space->onHeap() || data->size > limitBytes) return status;
    if (!space->moveToHeap()) return static_cast<LONG>(ERROR_OUTOFMEMORY);
    data->size = space->readCapacity();
    return RegQueryValueExW(key, valueName, nullptr, &data->type, space->bytes(), &data->size);
  };
  // A name only the ANSI function finds: its data as it gives them, bytes of
  // at most workBufferSize, as the natives have always read them.
  auto queryAnsi = [&] {
    data->size = workBufferSize;
    data->ansiBytes = true;
    return RegQueryValueExA(key, name, nullptr, &data->type, space->bytes(), &data->size);
  };
  LONG status = lookUpExisting(
      name,
      [&] {
        NameBytesRoom room;
        const wchar_t* asRead = ansiReading(name, room);
        LONG found = asRead != nullptr ? query(asRead) : static_cast<LONG>(ERROR_OUTOFMEMORY);
        return found == ERROR_FILE_NOT_FOUND && !isAscii(name) && multiByteCodePage() ? queryAnsi() : found;
      },
      [&](const wchar_t* units) {
        data->ansiBytes = false;
        return query(units);
      });
  closeKey(key);
  if (status != ERROR_SUCCESS) return false;
  return (isStringType(data->type) && !data->ansiBytes) || data->size <= workBufferSize;
}

jstring makeValueString(JNIEnv* env, const ValueData& data, const ReadSpace& space) {
  jstring value = nullptr;
  if (isStringType(data.type) && !data.ansiBytes) {
    makeStringOfUnits(env, space, textLength(space.units(), data.size / sizeof(wchar_t)), &value);
    return value;
  }
  // At most workBufferSize bytes, which the work buffer holds with a
  // terminator; the rest of it lends room for their decoding.
  space.bytes()[data.size] = 0;
  const std::size_t used = (data.size + 2) / sizeof(wchar_t);
  makeJavaStringOfBytes(env, reinterpret_cast<const char*>(space.bytes()), space.units() + used,
                        space.size() / sizeof(wchar_t) - used, &value);
  return value;
}

LONG readSubkeyName(HKEY key, DWORD index, ReadSpace* space, DWORD* length) {
  return readName(space, length, [&](wchar_t* name, DWORD* capacity) {
    return RegEnumKeyExW(key, index, name, capacity, nullptr, nullptr, nullptr, nullptr);
  });
}

LONG readValueName(HKEY key, DWORD index, ReadSpace* space, DWORD* length) {
  return readName(space, length, [&](wchar_t* name, DWORD* capacity) {
    return RegEnumValueW(key, index, name, capacity, nullptr, nullptr, nullptr, nullptr);
  });
}

// Each name's String is given back to the JVM as soon as the array holds it:
// the JNI guarantees a native only 16 local references, and a key may have
// thousands of names.
jobjectArray listNames(JNIEnv* env, HKEY key, ReadName readName, ReadSpace* space) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) return nullptr;

  DWORD count = 0, length = 0;
  LONG status;
  while ((status = readName(key, count, space, &length)) == ERROR_SUCCESS) ++count;
  if (status == ERROR_OUTOFMEMORY) return nullptr;

  jobjectArray names = env->NewObjectArray(static_cast<jsize>(count), stringClass, nullptr);
  if (names == nullptr) return nullptr;
  for (DWORD index = 0; index < count; ++index) {
    if (readName(key, index, space, &length) != ERROR_SUCCESS) continue;
    const std::size_t capacity = space->readCapacity() / sizeof(wchar_t);
    jstring element = nullptr;
    Made made = makeStringOfUnits(env, *space, textLength(space->units(), length < capacity ? length : capacity), &element);
    // The JVM has an exception pending: no further JNI call may be made.
    if (made == Made::jvmFailed) return nullptr;
    // A name whose text can't be made stays null, as one that can't be read.
    if (made == Made::noText) continue;
    env->SetObjectArrayElement(names, static_cast<jsize>(index), element);
    env->DeleteLocalRef(element);
  }
  return names;
}
