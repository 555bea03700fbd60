// Natives of com.mervalon.util.win32.RegistryKey. Each one binds its object's
// key, opens it, does its one piece of work in a stack buffer and closes it
// again; every string taken from the JVM is released before it returns.
// Writes give the registry the JVM's bytes through the ANSI functions, as
// the client has always stored them; reads take what the registry holds
// through the wide functions (registry_reads), and lookups of what exists
// try the Java text's UTF-16 too (registry_lookup).
#include "jni_exports.h"

#include <com_mervalon_util_win32_RegistryKey.h>

#include <windows.h>

#include <cstring>

#include "registry_binding.h"
#include "registry_lookup.h"
#include "registry_reads.h"

namespace {

// A Java string's bytes; null for a null string or when the JVM gives none
// (it then has an exception pending).
const char* stringBytes(JNIEnv* env, jstring string) {
  return string == nullptr ? nullptr : env->GetStringUTFChars(string, nullptr);
}

jobjectArray enumerate(JNIEnv* env, jobject self, ReadName readName) {
  HKEY root;
  ReadBuffer buffer;
  if (bindRegistryKey(env, self, &root, buffer.path) != Binding::bound) return nullptr;
  HKEY key = openKey(root, buffer.path, KEY_READ);
  if (key == nullptr) return nullptr;
  ReadSpace space(&buffer);
  jobjectArray names = listNames(env, key, readName, &space);
  closeKey(key);
  return names;
}

// Written values are always REG_EXPAND_SZ, stored without a terminator.
bool writeValue(HKEY root, const char* path, const char* name, const char* data) {
  HKEY key = openKey(root, path, KEY_WRITE);
  if (key == nullptr) return false;
  LONG status = RegSetValueExA(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(data),
                               static_cast<DWORD>(std::strlen(data)));
  closeKey(key);
  return status == ERROR_SUCCESS;
}

bool removeValue(HKEY root, const char* path, const char* name) {
  HKEY key = openKey(root, path, KEY_WRITE);
  if (key == nullptr) return false;
  LONG status = lookUpExisting(
      name, [&] { return RegDeleteValueA(key, name); },
      [&](const wchar_t* units) { return RegDeleteValueW(key, units); });
  closeKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

JNIEXPORT jobjectArray JNICALL Java_com_mervalon_util_win32_RegistryKey_getSubkeysNames(JNIEnv* env, jobject self) {
  return enumerate(env, self, readSubkeyName);
}

JNIEXPORT jobjectArray JNICALL Java_com_mervalon_util_win32_RegistryKey_getValuesNames(JNIEnv* env, jobject self) {
  return enumerate(env, self, readValueName);
}

// The value name is taken before the key is opened, so that a name the JVM
// can't give costs no registry call.
JNIEXPORT jstring JNICALL Java_com_mervalon_util_win32_RegistryKey_getValue(JNIEnv* env, jobject self, jstring name) {
  HKEY root;
  ReadBuffer buffer;
  if (bindRegistryKey(env, self, &root, buffer.path) != Binding::bound) return nullptr;
  const char* nameBytes = stringBytes(env, name);
  if (nameBytes == nullptr) return nullptr;
  // An empty name would read the key's unnamed default value, which these
  // natives leave alone.
  ReadSpace space(&buffer);
  ValueData data;
  bool found = nameBytes[0] != '\0' && readValue(root, buffer.path, nameBytes, &space, &data);
  env->ReleaseStringUTFChars(name, nameBytes);
  return found ? makeValueString(env, data, space) : nullptr;
}

JNIEXPORT jboolean JNICALL Java_com_mervalon_util_win32_RegistryKey_setValue(JNIEnv* env, jobject self, jstring name,
                                                                             jstring data) {
  HKEY root;
  char path[workBufferSize];
  if (bindRegistryKey(env, self, &root, path) != Binding::bound) return JNI_FALSE;
  const char* nameBytes = stringBytes(env, name);
  if (nameBytes == nullptr) return JNI_FALSE;
  bool written = false;
  if (nameBytes[0] != '\0') {
    const char* dataBytes = stringBytes(env, data);
    if (dataBytes != nullptr) {
      written = dataBytes[0] != '\0' && writeValue(root, path, nameBytes, dataBytes);
      env->ReleaseStringUTFChars(data, dataBytes);
    }
  }
  env->ReleaseStringUTFChars(name, nameBytes);
  return written ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_mervalon_util_win32_RegistryKey_deleteValue(JNIEnv* env, jobject self,
                                                                                jstring name) {
  HKEY root;
  char path[workBufferSize];
  if (bindRegistryKey(env, self, &root, path) != Binding::bound) return JNI_FALSE;
  const char* nameBytes = stringBytes(env, name);
  if (nameBytes == nullptr) return JNI_FALSE;
  bool deleted = nameBytes[0] != '\0' && removeValue(root, path, nameBytes);
  env->ReleaseStringUTFChars(name, nameBytes);
  return deleted ? JNI_TRUE : JNI_FALSE;
}

// create and delete answer true when the registry call failed. A path too
// long to copy names a key that can't be opened, which is such a failure.
// create makes new names, so its path goes to the registry as the JVM's
// bytes only; delete looks up a key that exists, by its UTF-16 too.
JNIEXPORT jboolean JNICALL Java_com_mervalon_util_win32_RegistryKey_create(JNIEnv* env, jobject self) {
  HKEY root;
  char path[workBufferSize];
  Binding binding = bindRegistryKey(env, self, &root, path);
  if (binding != Binding::bound) return binding == Binding::pathTooLong ? JNI_TRUE : JNI_FALSE;
  HKEY key = nullptr;
  DWORD disposition;
  LONG status = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                &disposition);
  if (status != ERROR_SUCCESS) return JNI_TRUE;
  closeKey(key);
  return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_mervalon_util_win32_RegistryKey_delete(JNIEnv* env, jobject self) {
  HKEY root;
  char path[workBufferSize];
  Binding binding = bindRegistryKey(env, self, &root, path);
  if (binding != Binding::bound) return binding == Binding::pathTooLong ? JNI_TRUE : JNI_FALSE;
  LONG status = lookUpExisting(
      path, [&] { return RegDeleteKeyA(root, path); },
      [&](const wchar_t* units) { return RegDeleteKeyW(root, units); });
  return status != ERROR_SUCCESS ? JNI_TRUE : JNI_FALSE;
}
