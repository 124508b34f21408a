/*
 * Opens shared libraries for the rest of the program and looks up symbols in them. A bare file
 * name is first tried in the directory stored by set_library_dir, so that call affects only the
 * loads made after it. On request, load reads the names of the library's dependencies from its ELF
 * dynamic section and opens those lying beside it before the library itself.
 */
#include "loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vq {
namespace loader {

namespace {
std::string g_library_dir;

bool file_exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string dir_of(const std::string& p) {
  auto pos = p.rfind('/');
  // "/usr/lib/libx.so" gives "/usr/lib", and a name without a slash gives ".". "/libx.so" gives an
  // empty string, which still forms a root path once "/" and a name are appended.
  return pos == std::string::npos ? std::string(".") : p.substr(0, pos);
}

// The DT_NEEDED names of a 64-bit ELF shared library (empty when the file
// cannot be read as one).
std::vector<std::string> needed_libraries(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64)
    return out;
  if (eh->e_shoff == 0 || eh->e_shoff + eh->e_shnum * sizeof(Elf64_Shdr) > bytes.size()) return out;
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int s = 0; s < eh->e_shnum; ++s) {
    // In a dynamic section, sh_link is the index of the string table into which its name offsets
    // point.
    if (sh[s].sh_type != SHT_DYNAMIC || sh[s].sh_link >= eh->e_shnum) continue;
    const Elf64_Shdr& strtab = sh[sh[s].sh_link];
    if (sh[s].sh_offset + sh[s].sh_size > bytes.size() ||
        strtab.sh_offset + strtab.sh_size > bytes.size())
      return out;
    const auto* dyn = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + sh[s].sh_offset);
    size_t n = sh[s].sh_size / sizeof(Elf64_Dyn);
    for (size_t k = 0; k < n && dyn[k].d_tag != DT_NULL; ++k) {
      if (dyn[k].d_tag != DT_NEEDED || dyn[k].d_un.d_val >= strtab.sh_size) continue;
      const char* name = bytes.data() + strtab.sh_offset + dyn[k].d_un.d_val;
      // The length is bounded by what is left of the table: at offset 90 of a 100-byte table, at
      // most 10 bytes are read.
      out.emplace_back(name, strnlen(name, strtab.sh_size - dyn[k].d_un.d_val));
    }
  }
  return out;
}
}  // namespace

void set_library_dir(const std::string& dir) { g_library_dir = dir; }

void* load(const std::string& path, bool own_dir_first) {
  std::string resolved = path;
  if (path.find('/') == std::string::npos && !g_library_dir.empty()) {
    std::string candidate = g_library_dir + "/" + path;
    if (file_exists(candidate)) resolved = candidate;
  }
  const int flags = RTLD_NOW | RTLD_GLOBAL;
  if (own_dir_first && resolved.find('/') != std::string::npos) {
    // The library's own dependencies are taken from its directory first:
    // each one found there is loaded by full path before the library, so
    // the loader's search finds it already loaded.
    std::string dir = dir_of(resolved);
    for (const auto& dep : needed_libraries(resolved)) {
      std::string candidate = dir + "/" + dep;
      // The handle is not kept, so unload does not close these dependencies. A failed open is
      // ignored here, and the final dlopen then searches for that dependency itself.
      if (file_exists(candidate)) ::dlopen(candidate.c_str(), flags);
    }
  }
  return ::dlopen(resolved.c_str(), flags);
}

void* symbol(void* handle, const char* name) {
  if (!handle) return nullptr;
  return ::dlsym(handle, name);
}

void unload(void* handle) {
  if (handle) ::dlclose(handle);
}

}  // namespace loader
}  // namespace vq
