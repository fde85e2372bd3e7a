#include "platform/midas/ModuleRender.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

#include "platform/midas/MidasOutput.h"

openmpt_module* OpenModule(const std::vector<std::uint8_t>& Bytes) {
  if (Bytes.empty()) return nullptr;
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(
      Bytes.data(), Bytes.size(), openmpt_log_func_silent, nullptr,
      openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
  // The 16-bit output is dithered from a random seed by default; without it
  // the same module gives the same samples on every run and every machine.
  if (module != nullptr) openmpt_module_ctl_set_integer(module, "dither", 0);
  return module;
}

bool ModuleLooksPlayable(const std::vector<std::uint8_t>& Bytes) {
  if (Bytes.empty()) return false;
  return openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, Bytes.data(),
                                   Bytes.size(), Bytes.size(), openmpt_log_func_silent, nullptr,
                                   openmpt_error_func_ignore, nullptr, nullptr,
                                   nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

void StartModule(openmpt_module* Module, bool Loop) {
  if (Module == nullptr) return;
  openmpt_module_set_repeat_count(Module, Loop ? -1 : 0);
  openmpt_module_set_position_seconds(Module, 0.0);
}

void RenderModule(openmpt_module* Module, std::int16_t* Out, std::size_t Frames) {
  std::size_t done = 0;
  if (Module != nullptr) {
    // A read can come back short at the end of the song; ask until it ends.
    while (done < Frames) {
      const std::size_t got = openmpt_module_read_interleaved_stereo(
          Module, kMusicRate, Frames - done, Out + done * kMusicChannels);
      if (got == 0) break;
      done += got;
    }
  }
  std::fill(Out + done * kMusicChannels, Out + Frames * kMusicChannels, std::int16_t{0});
}

void CloseModule(openmpt_module* Module) {
  if (Module != nullptr) openmpt_module_destroy(Module);
}
