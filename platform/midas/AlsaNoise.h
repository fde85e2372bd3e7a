// libasound writes its own errors to stderr: eight lines for one machine
// without a sound card, before the sound library gives up. While quiet,
// they are dropped; the music layer says in one line of its own that there
// is no sound and why.
#pragma once

void QuietAlsa(bool Quiet);
