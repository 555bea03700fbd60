// Cost of the natives over the registry calls they make, under Wine, and how
// much of it is the test's fake JVM. Three bodies are timed for each native:
//   native   the native through the fake JVM;
//   raw      the wide Win32 sequence the native performs, called directly:
//            getValue  RegOpenKeyExW + RegQueryValueExW + RegCloseKey,
//            getValuesNames of n values  RegOpenKeyExW + a count pass of n + 1
//            RegEnumValueW + a fill pass of n + RegCloseKey (2n + 1 reads);
//   harness  the native through the fake JVM with its registry imports
//            replaced by stubs that answer at once: the same JNI calls and
//            the native's own code, without the registry.
// native / raw is what a caller sees here; harness / native is the fake JVM's
// share; (native - harness) / raw is the natives' cost over their registry
// calls. Prints the figures; asserts only that the results are right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "import_hook.h"
#include "kelbrin_host.h"

namespace {

constexpr int valueCount = 1000;
constexpr int rounds = 15;
const char valueData[] = "some text";

double now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Stand-ins for the registry imports of the library: a key that opens, a
// value that reads as valueData, and valueCount value names.
HKEY const stubKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));

LONG WINAPI stubOpen(HKEY, LPCSTR, DWORD, REGSAM, PHKEY result) {
  *result = stubKey;
  return ERROR_SUCCESS;
}

LONG WINAPI stubClose(HKEY) { return ERROR_SUCCESS; }

const wchar_t valueUnits[] = L"some text";

LONG WINAPI stubQuery(HKEY, LPCWSTR, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type != nullptr) *type = REG_SZ;
  std::memcpy(data, valueUnits, sizeof valueUnits);
  *size = sizeof valueUnits;
  return ERROR_SUCCESS;
}

std::vector<std::wstring> stubNames;

LONG WINAPI stubEnumValue(HKEY, DWORD index, LPWSTR name, LPDWORD length, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
  if (index >= stubNames.size()) return ERROR_NO_MORE_ITEMS;
  const std::wstring& n = stubNames[index];
  std::memcpy(name, n.c_str(), (n.size() + 1) * sizeof(wchar_t));
  *length = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

// The library's registry imports answered by the stubs while it lives.
class RegistryStubs {
 public:
  RegistryStubs() {
    add("RegOpenKeyExA", reinterpret_cast<void*>(stubOpen));
    add("RegCloseKey", reinterpret_cast<void*>(stubClose));
    add("RegQueryValueExW", reinterpret_cast<void*>(stubQuery));
    add("RegEnumValueW", reinterpret_cast<void*>(stubEnumValue));
  }
  bool installed() const {
    return std::all_of(hooks_.begin(), hooks_.end(), [](const auto& h) { return h->installed(); });
  }

 private:
  void add(const char* function, void* stub) {
    hooks_.push_back(std::make_unique<ImportHook>(kelbrinModule(), "advapi32.dll", function, stub));
  }
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

// Microseconds per run of one body, one entry per round.
struct Timing {
  std::vector<double> perRound;
  double best() const { return *std::min_element(perRound.begin(), perRound.end()); }
  double median() const {
    std::vector<double> v = perRound;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  }
};

template <typename Body>
void timeRound(Timing& timing, int runs, Body body) {
  double start = now();
  for (int i = 0; i < runs; ++i) body();
  timing.perRound.push_back((now() - start) * 1e6 / runs);
}

// The three bodies are timed in alternating rounds, so that load from other
// processes (which slows every registry call through the Wine server) falls
// on all of them alike.
struct Figures {
  Timing native, raw, harness;
};

template <typename Native, typename Raw>
Figures compare(int runs, Native native, Raw raw) {
  Figures f;
  for (int round = 0; round < rounds; ++round) {
    timeRound(f.native, runs, native);
    timeRound(f.raw, runs, raw);
    RegistryStubs stubs;
    timeRound(f.harness, runs, native);
  }
  return f;
}

void report(const char* what, const char* rawWhat, const Figures& f) {
  auto line = [&](const char* statistic, double native, double raw, double harness) {
    std::printf(
        "%s (%s of %d rounds): native %.1f us, raw %s %.1f us, native/raw %.2f; "
        "fake JVM with the registry stubbed %.1f us (%.1f%% of the native); "
        "native less that %.1f us, /raw %.2f\n",
        what, statistic, rounds, native, rawWhat, raw, native / raw, harness, 100 * harness / native,
        native - harness, (native - harness) / raw);
  };
  line("best", f.native.best(), f.raw.best(), f.harness.best());
  line("median", f.native.median(), f.raw.median(), f.harness.median());
}

TEST(Benchmark, NativesAgainstTheirRegistryCalls) {
  ASSERT_NE(kelbrin().getValue, nullptr);
  ASSERT_TRUE(RegistryStubs().installed());
  const std::string scratch = "Software\\KelbrinBenchmark-" + std::to_string(GetCurrentProcessId());
  const std::string many = scratch + "\\many";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, many.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < valueCount; ++i) {
    stubNames.push_back(L"value" + std::to_wstring(i));
    RegSetValueExW(key, stubNames.back().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"data"), 10);
  }
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(valueUnits), sizeof valueUnits);
  RegCloseKey(key);

  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  jobject single = jvm.registryKey(scratch.c_str(), static_cast<jint>(0x80000001u));
  jobject manyKey = jvm.registryKey(many.c_str(), static_cast<jint>(0x80000001u));
  jstring name = jvm.string("v");
  ASSERT_EQ(jvm.text(kelbrin().getValue(env, single, name)), valueData);
  ASSERT_EQ(jvm.strings(kelbrin().getValuesNames(env, manyKey)).size(), static_cast<size_t>(valueCount));
  {
    RegistryStubs stubs;
    ASSERT_EQ(jvm.text(kelbrin().getValue(env, single, name)), valueData);
    ASSERT_EQ(jvm.strings(kelbrin().getValuesNames(env, manyKey)).size(), static_cast<size_t>(valueCount));
  }

  // The native's sequence in the wide functions: its work buffer holds
  // 16,002 bytes of data.
  const std::wstring wideScratch(scratch.begin(), scratch.end()), wideMany(many.begin(), many.end());
  Figures value = compare(
      200, [&] { kelbrin().getValue(env, single, name); },
      [&] {
        HKEY k;
        BYTE data[16002];
        DWORD size = sizeof data, type;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wideScratch.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
        RegQueryValueExW(k, L"v", nullptr, &type, data, &size);
        RegCloseKey(k);
      });
  report("getValue", "open+query+close (W)", value);

  // The native's sequence: count the names, then read each one again.
  Figures list = compare(
      2, [&] { kelbrin().getValuesNames(env, manyKey); },
      [&] {
        HKEY k;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wideMany.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
        wchar_t buffer[8001];
        DWORD count = 0;
        for (;; ++count) {
          DWORD length = 8001;
          if (RegEnumValueW(k, count, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        }
        for (DWORD index = 0; index < count; ++index) {
          DWORD length = 8001;
          RegEnumValueW(k, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        }
        RegCloseKey(k);
      });
  report("getValuesNames of 1000 values", "open+2n+1 reads+close (W)", list);

  RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, scratch.c_str());
}

}  // namespace
