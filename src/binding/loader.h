// The platform's dynamic loader: load a shared library by path, resolve a
// symbol in it, unload it.  On Linux this is dlopen/dlsym/dlclose.
#pragma once
#include <string>

namespace vq {
namespace loader {

// Extra directory searched for a library name given without a slash.
void set_library_dir(const std::string& dir);

// Loads `path` with every symbol made global (extension modules such as
// numpy's resolve the interpreter's symbols through the global scope).
// `own_dir_first`: the library's own dependencies are looked for in the
// library's directory first.  Returns null on failure.
void* load(const std::string& path, bool own_dir_first);
void* symbol(void* handle, const char* name);
void unload(void* handle);

}  // namespace loader
}  // namespace vq
