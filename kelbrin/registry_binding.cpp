/*
 * Reads the key a RegistryKey object names, then opens and closes it. bindRegistryKey fills the
 * caller's work buffer with the path before reading the root, and openKey and closeKey then use
 * that root and path. A predefined root returned by openKey is never closed by closeKey.
 */
#include "registry_binding.h"

#include <cstdint>
#include <cstring>

#include "java_handles.h"
#include "registry_lookup.h"

namespace {

// Copies the path with its terminator when it fits the work buffer. A longer
// path is not copied at all: a cut path would name another key.
bool copyPath(const char* bytes, char* path) {
  // strnlen stops at workBufferSize, so a length equal to it means no terminator in 16001 bytes, a
  // path over 16000 bytes.
  size_t length = strnlen(bytes, workBufferSize);
  if (length == workBufferSize) return false;
  std::memcpy(path, bytes, length + 1);
  return true;
}

}  // namespace

Binding bindRegistryKey(JNIEnv* env, jobject registryKey, HKEY* root, char* path) {
  *root = HKEY_CURRENT_USER;
  path[0] = '\0';

  jclass cls = env->GetObjectClass(registryKey);
  if (cls == nullptr) return Binding::failed;

  jfieldID pathField = env->GetFieldID(cls, "path", "Ljava/lang/String;");
  if (pathField == nullptr) return Binding::failed;
  jstring pathString = static_cast<jstring>(env->GetObjectField(registryKey, pathField));
  if (pathString == nullptr) return Binding::failed;
  const char* bytes = env->GetStringUTFChars(pathString, nullptr);
  if (bytes == nullptr) return Binding::failed;
  // The UTF bytes are released before any further JNI call; the copy is what outlives them.
  bool fits = copyPath(bytes, path);
  env->ReleaseStringUTFChars(pathString, bytes);

  jfieldID rootField = env->GetFieldID(cls, "hKey", "I");
  if (rootField == nullptr) {
    // Keeps the rule that a failed binding leaves path empty, even after a successful copy.
    path[0] = '\0';
    return Binding::failed;
  }
  if (!fits) return Binding::pathTooLong;
  *root = rootFromJava(env->GetIntField(registryKey, rootField));
  return Binding::bound;
}

bool isPredefinedKey(HKEY key) {
  // Only the low 32 bits are compared, so a sign-widened root such as 0xFFFFFFFF80000001 still
  // counts as predefined.
  uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
  return low >= 0x80000000u && low <= 0x80000006u;
}

HKEY openKey(HKEY root, const char* path, REGSAM access) {
  if (isPredefinedKey(root) && (path == nullptr || path[0] == '\0')) return root;
  HKEY key = nullptr;
  LONG status = lookUpExisting(
      path, [&] { return RegOpenKeyExA(root, path, 0, access, &key); },
      [&](const wchar_t* units) { return RegOpenKeyExW(root, units, 0, access, &key); });
  return status == ERROR_SUCCESS ? key : nullptr;
}

void closeKey(HKEY key) {
  if (key != nullptr && !isPredefinedKey(key)) RegCloseKey(key);
}
