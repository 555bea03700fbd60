/*
 * Snapshots the writable sections of a mapped module with its import address table blanked, and
 * compares two snapshots to find the first byte that differs.
 */
#include "module_state.h"

#include <cstring>

std::vector<SectionBytes> writableState(HMODULE module) {
  auto base = reinterpret_cast<BYTE*>(module);
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& iat = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
  std::vector<SectionBytes> state;
  IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
    SectionBytes s;
    // The 8-byte name field has no terminator when all eight bytes are used, hence strnlen.
    s.name.assign(reinterpret_cast<const char*>(section->Name), strnlen(reinterpret_cast<const char*>(section->Name), 8));
    const BYTE* start = base + section->VirtualAddress;
    // VirtualSize rather than the raw size on disk, so zero-filled bss bytes are captured too.
    s.bytes.assign(start, start + section->Misc.VirtualSize);
    // The import address table, wherever it lies, reads as zeros.
    for (DWORD at = 0; at < section->Misc.VirtualSize; ++at) {
      const DWORD rva = section->VirtualAddress + at;
      // Each byte's RVA is checked against the table's range, so when the table shares a section
      // with data, only the table's own bytes are blanked.
      if (rva >= iat.VirtualAddress && rva < iat.VirtualAddress + iat.Size) s.bytes[at] = 0;
    }
    state.push_back(std::move(s));
  }
  return state;
}

std::string firstDifference(const std::vector<SectionBytes>& before, const std::vector<SectionBytes>& after) {
  if (before.size() != after.size()) return "a different number of sections";
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::vector<BYTE>& a = before[i].bytes;
    const std::vector<BYTE>& b = after[i].bytes;
    // Sections are matched by position, not name, and only their common length is compared.
    for (std::size_t at = 0; at < a.size() && at < b.size(); ++at)
      if (a[at] != b[at]) return before[i].name + " at offset " + std::to_string(at);
  }
  return "";
}
