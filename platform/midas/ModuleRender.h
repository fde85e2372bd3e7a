// Decoding a module with libopenmpt, with the one set of settings that the
// device and the offline renderer share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct openmpt_module;

// A decoder for Bytes, or nullptr when they are not a module libopenmpt
// can play. Nothing is printed either way. Its sound is not dithered, so it
// is the same from run to run.
openmpt_module* OpenModule(const std::vector<std::uint8_t>& Bytes);

// Whether Bytes look like a module libopenmpt plays, from their header
// alone: cheap, and nothing of the decoder is set up for it.
bool ModuleLooksPlayable(const std::vector<std::uint8_t>& Bytes);

// Back to the start; with Loop the module repeats for ever, seamlessly.
void StartModule(openmpt_module* Module, bool Loop);

// Fills Frames stereo frames; silence for a null module and past its end.
void RenderModule(openmpt_module* Module, std::int16_t* Out, std::size_t Frames);

void CloseModule(openmpt_module* Module);
