// The reads of the registry natives: a value's data and the names of a key's
// subkeys or values, through the wide ("W") functions. What they read
// reaches Java through registry_text.
//
// A read goes to the native's work buffer on its stack, which holds text of
// up to 8,000 characters (a UTF-16 unit takes two of its bytes). Longer text,
// up to the limit of workBufferSize characters, is read once more into one
// heap block of that limit, with room after it for the text's ANSI form: so
// a native's frame stays as large as it was when it read bytes.
#ifndef KELBRIN_REGISTRY_READS_H
#define KELBRIN_REGISTRY_READS_H

#include <windows.h>
#include <jni.h>

#include <cstddef>

#include "registry_binding.h"
#include "scratch.h"

// Where a read goes: the work buffer, or once text is longer than it holds,
// one heap block, freed with the object.
class ReadSpace {
 public:
  explicit ReadSpace(ReadBuffer* buffer) : units_(buffer->units), size_(sizeof buffer->units) {}
  ReadSpace(const ReadSpace&) = delete;
  ReadSpace& operator=(const ReadSpace&) = delete;

  wchar_t* units() const { return units_; }
  BYTE* bytes() const { return reinterpret_cast<BYTE*>(units_); }
  // The bytes a read may fill: the whole buffer, or the limit in the block.
  DWORD readCapacity() const;
  // Bytes in all, the room after what was read included.
  std::size_t size() const { return size_; }
  bool onHeap() const { return onHeap_; }

  // Moves to a heap block of the limit and the room after it; false when the
  // heap has none (the space stays where it was).
  bool moveToHeap();

 private:
  wchar_t* units_;
  std::size_t size_;
  bool onHeap_ = false;
  HeapBlock<wchar_t> block_;
};

// What readValue read, at the start of its space.
struct ValueData {
  DWORD type = REG_NONE;
  DWORD size = 0;           // in bytes
  bool ansiBytes = false;  // read by the ANSI function: bytes whatever the type
};

// Opens the key `path` (below root, for reading; it may lie in the space,
// which is written only after) and reads the value named by `name` (the
// JVM's bytes, not empty) into the space, looked up by lookUpExisting: first by the bytes as the ANSI
// functions read them, then by the Java text's UTF-16. False when the key or
// the value can't be found or read, or the heap has no room for long data:
// data of a string type of more than workBufferSize characters (with their
// terminator, if stored), data of any other type of more than workBufferSize
// bytes.
bool readValue(HKEY root, const char* path, const char* name, ReadSpace* space, ValueData* data);

// The String of what readValue read, in the value's text form: for a string
// type (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) its text up to the first zero
// unit or the end of the data (a multi-string's first string); for any
// other type, or data the ANSI function read, its bytes up to the first zero
// byte or the end of the data.
jstring makeValueString(JNIEnv* env, const ValueData& data, const ReadSpace& space);

// Reads the name at an index of an enumeration into the space; on success
// *length is its length in characters, without the terminator.
using ReadName = LONG (*)(HKEY key, DWORD index, ReadSpace* space, DWORD* length);
LONG readSubkeyName(HKEY key, DWORD index, ReadSpace* space, DWORD* length);
LONG readValueName(HKEY key, DWORD index, ReadSpace* space, DWORD* length);

// Counts the names, then reads them again into a new String array. A name
// that can't be read the second time (the key changed), or whose text can't
// be made, stays null. Null when the JVM fails (its exception pending), or
// when the heap has no room for a long name the count pass met.
jobjectArray listNames(JNIEnv* env, HKEY key, ReadName readName, ReadSpace* space);

#endif
