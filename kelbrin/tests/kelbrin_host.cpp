/*
 * Loads the library once from beside the test program and resolves each native from it by its
 * export name into one static table. kelbrinModule() loads the library, and kelbrin() fills the
 * table on its first call. When loading fails, resolveAll() returns a table whose every function
 * is null. When one export is missing, only that entry stays null.
 */
#include "kelbrin_host.h"

#include "test_program.h"

std::string exportName(const char* jniName, int argumentBytes) {
#ifdef _WIN64
  (void)argumentBytes;
  return jniName;
#else
  // x86 decorates the name as "_" + name + "@" + the argument bytes, at 4 bytes per argument. For
  // example, getValue (JNIEnv*, jobject, jstring) with 12 becomes
  // "_Java_com_mervalon_util_win32_RegistryKey_getValue@12".
  return "_" + std::string(jniName) + "@" + std::to_string(argumentBytes);
#endif
}

// By its full path beside the test program, as the JVM loads a library
// from its library path: never a file of that name found elsewhere.
HMODULE kelbrinModule() {
  // A function-local static, so LoadLibraryA runs only on the first call; a failed load stays null
  // and is not tried again.
  static HMODULE module = LoadLibraryA(test_program::besideSelf(KELBRIN_DLL).c_str());
  return module;
}

namespace {

template <typename F>
void resolve(Native<F>& native, const char* jniName, int argumentBytes) {
  // A missing export gives a null pointer from GetProcAddress, which leaves that native null. The
  // cast goes through void* to turn the FARPROC into F.
  native.function = reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(kelbrinModule(), exportName(jniName, argumentBytes).c_str())));
}

Natives resolveAll() {
  Natives n{};
  // Without the module, nothing is looked up and every entry keeps its null value.
  if (kelbrinModule() == nullptr) return n;
  resolve(n.getSubkeysNames, "Java_com_mervalon_util_win32_RegistryKey_getSubkeysNames", 8);
  resolve(n.getValue, "Java_com_mervalon_util_win32_RegistryKey_getValue", 12);
  resolve(n.getValuesNames, "Java_com_mervalon_util_win32_RegistryKey_getValuesNames", 8);
  resolve(n.create, "Java_com_mervalon_util_win32_RegistryKey_create", 8);
  // The export is named after Java's delete; the table stores it as remove because delete is a C++
  // keyword.
  resolve(n.remove, "Java_com_mervalon_util_win32_RegistryKey_delete", 8);
  resolve(n.deleteValue, "Java_com_mervalon_util_win32_RegistryKey_deleteValue", 12);
  resolve(n.setValue, "Java_com_mervalon_util_win32_RegistryKey_setValue", 16);
  resolve(n.setDisableMaximize, "Java_com_mervalon_util_win32_WindowsHandling_setDisableMaximize", 12);
  resolve(n.getHwnd, "Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_getHwnd", 12);
  resolve(n.setTopmost, "Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setTopmost", 12);
  resolve(n.setNotTopmost, "Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setNotTopmost", 12);
  return n;
}

}  // namespace

const Natives& kelbrin() {
  // Built on the first call only; later calls share this table.
  static Natives natives = resolveAll();
  return natives;
}
