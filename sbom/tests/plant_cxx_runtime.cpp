// One function of the C++ runtime (libstdc++'s hash of bytes), so that the
// link takes one member of libstdc++.a and nothing else new.
#include <bits/functional_hash.h>
#include <cstddef>

extern "C" std::size_t plantedHash(const void* bytes, std::size_t length) {
  return std::_Hash_bytes(bytes, length, 0xc70f6907UL);
}
