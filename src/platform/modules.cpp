/*
 * Gets an entry point by opening a shared object with dlopen and looking the name up with dlsym.
 * No handle is closed here, so the pointers given out stay usable, and a repeated call finds the
 * object already loaded.
 */
#include "platform/modules.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <cstdio>

#include "platform/qt_internal.h"

namespace tervalix {

void* module_entry(const std::string& file_name, const char* entry) {
  void* module = nullptr;
  for (const std::string& folder : {from_qt(QCoreApplication::applicationDirPath()), std::string(TERVALIX_MODULE_DIR)}) {
    module = dlopen((folder + "/" + file_name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) break;
  }
  if (module == nullptr) module = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  return module == nullptr ? nullptr : dlsym(module, entry);
}

void* required_module_entry(const std::string& file_name, const char* entry) {
  void* found = module_entry(file_name, entry);
  if (found == nullptr) {
    // dlerror tells only the latest failure, that of dlsym or of the last dlopen tried, and clears
    // it on reading.
    const char* reason = dlerror();
    std::fprintf(stderr, "The program's module %s cannot be used: %s\n", file_name.c_str(),
                 reason != nullptr ? reason : "it was not found");
  }
  return found;
}

}  // namespace tervalix
