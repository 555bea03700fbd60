// The state a loaded module keeps in its own memory: the bytes of its
// writable sections (data, bss), without its import address table, which
// the loader and the tests' import hooks write. A library that keeps no
// state between calls leaves them as they were.
#ifndef TESTING_MODULE_STATE_H
#define TESTING_MODULE_STATE_H

#include <windows.h>

#include <string>
#include <vector>

struct SectionBytes {
  std::string name;
  std::vector<BYTE> bytes;
};

// The module's writable sections now, each without the import address table.
std::vector<SectionBytes> writableState(HMODULE module);

// "" when the two are alike, else where they first differ (section, offset).
std::string firstDifference(const std::vector<SectionBytes>& before, const std::vector<SectionBytes>& after);

#endif
