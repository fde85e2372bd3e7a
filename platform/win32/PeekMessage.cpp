/*
 * Forwards a removing poll to the installed function; anything else reports an empty queue.
 */
#include "platform/win32/Win32.h"

namespace {
TMessagePoll g_poll = nullptr;
}

void SetMessagePoll(TMessagePoll poll) { g_poll = poll; }

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  if (msg == nullptr || removeMsg != PM_REMOVE || g_poll == nullptr) return 0;
  return g_poll(*msg) ? 1 : 0;
}
