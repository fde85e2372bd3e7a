#include "platform/midas/AlsaNoise.h"

#if defined(__linux__)
#include <dlfcn.h>

namespace {
// snd_lib_error_handler_t and snd_lib_error_set_handler, as libasound
// declares them; its headers are not needed for two names.
using TAlsaErrorHandler = void (*)(const char* File, int Line, const char* Function,
                                   int Error, const char* Format, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL loads libasound by this name when it probes the sound devices; loaded
// here by the same name it is the same library, with the same handler. Kept
// loaded: the handler set stays in force as long as SDL uses it.
TSetAlsaErrorHandler AlsaErrorHandlerSetter() {
  static void* const library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  static const auto setter =
      library != nullptr
          ? reinterpret_cast<TSetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))
          : nullptr;
  return setter;
}
}  // namespace

void QuietAlsa(bool Quiet) {
  // A null handler is libasound's own, the one that prints.
  if (const TSetAlsaErrorHandler set = AlsaErrorHandlerSetter()) set(Quiet ? DropAlsaError : nullptr);
}
#else
void QuietAlsa(bool) {}
#endif
