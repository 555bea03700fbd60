// The launcher's guard against DLLs planted in its own folder.
#ifndef LORVEX_DLL_SEARCH_H
#define LORVEX_DLL_SEARCH_H

namespace lorvex {

// Makes the system directory the only place searched for the DLLs that this
// process loads at run time (a message box, for one, loads some on demand),
// so that a DLL placed in the writable installation folder under such a name
// is never loaded. True when the restriction is in force; false where the
// system lacks SetDefaultDllDirectories, and the usual search stays.
bool restrictDllSearchToSystem();

}  // namespace lorvex

#endif
