// The key that a RegistryKey object names, shared by all registry natives:
// its root (field hKey) and its path below the root (field path).
#ifndef KELBRIN_REGISTRY_BINDING_H
#define KELBRIN_REGISTRY_BINDING_H

#include <windows.h>
#include <jni.h>

// Each registry native's work buffer holds a path of at most 16000 bytes
// with its terminator. The reads hold as many characters: a name of at most
// 16000 with its terminator, data of at most 16001.
constexpr DWORD workBufferSize = 16001;

// The work buffer of a native that reads, on its stack: first the key path,
// then the names or the data it reads, as UTF-16 (names, data of a string
// type) or as bytes (data of any other type). Text of up to 8,000 characters
// fits it; longer text goes to a heap block (registry_reads).
union ReadBuffer {
  char path[workBufferSize];
  BYTE bytes[workBufferSize + 1];
  wchar_t units[(workBufferSize + 1) / sizeof(wchar_t)];
};

enum class Binding {
  failed,       // no class, a missing field, a null path or no bytes for it
  pathTooLong,  // both fields read, but the path has more than 16000 bytes
  bound,
};

// Reads the object's path, with its terminator, into path (a work buffer of
// workBufferSize bytes) and its hKey, widened with its sign, into root. Unless
// the result is bound, root is HKEY_CURRENT_USER and path is empty. Every
// string taken is released.
Binding bindRegistryKey(JNIEnv* env, jobject registryKey, HKEY* root, char* path);

// True for the seven predefined roots 0x80000000 to 0x80000006; only the low
// 32 bits of the handle count.
bool isPredefinedKey(HKEY key);

// A predefined root with an empty path is the root itself, and nothing is
// opened; otherwise RegOpenKeyExA with the path's bytes, and once more
// RegOpenKeyExW with its UTF-16 when it has characters beyond ASCII and no
// key has its bytes (lookUpExisting). Null when the key can't be opened.
HKEY openKey(HKEY root, const char* path, REGSAM access);

// Closes a key that openKey or RegCreateKeyExA opened; never a predefined root.
void closeKey(HKEY key);

#endif
