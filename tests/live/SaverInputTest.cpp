// What ends the Windows screen saver's window, event by event: no display
// is needed to judge a stream of SDL's events.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/LiveSaverInput.h"

namespace {
// The relative fields xrel and yrel stay 0, so only the absolute position can tell one motion from
// another.
SDL_Event Motion(int X, int Y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = X;
  e.motion.y = Y;
  return e;
}

SDL_Event Window(Uint8 What) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = What;
  return e;
}

// For cases judged by type alone: the key, button and wheel details stay zero.
SDL_Event Of(Uint32 Type) {
  SDL_Event e{};
  e.type = Type;
  return e;
}

TEST(SaverInput, JitterAndAnEarlyFocusLossAreNotTheUsersHand) {
  constexpr int j = TSaverInput::kJitter;
  // Jitter counts from the first position, not the last one: 500 + j to 500 - j is a step of 2j,
  // yet each lies within j of 500 and must not end it. One axis at j + 1 is enough to end.
  const struct {
    const char* Name;
    std::vector<SDL_Event> Events;
    bool EndsAtLast;
  } cases[] = {
      {"the first position seen", {Motion(500, 400)}, false},
      {"jitter round it", {Motion(500, 400), Motion(500 + j, 400 - j), Motion(500 - j, 400)}, false},
      {"a move just past it", {Motion(500, 400), Motion(500, 400 + j + 1)}, true},
      {"a key", {Of(SDL_KEYDOWN)}, true},
      {"a click", {Of(SDL_MOUSEBUTTONDOWN)}, true},
      {"the wheel", {Of(SDL_MOUSEWHEEL)}, true},
      {"a close request", {Window(SDL_WINDOWEVENT_CLOSE)}, true},
      {"the focus lost before it was had", {Window(SDL_WINDOWEVENT_FOCUS_LOST)}, false},
      {"the focus had, then lost",
       {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_LOST)},
       true},
      {"an exposure", {Window(SDL_WINDOWEVENT_EXPOSED)}, false},
      {"a key let go", {Of(SDL_KEYUP)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh for each case, since the first position and the focus are remembered from call to
    // call.
    TSaverInput input;
    // Stops before the last event, which back() judges below, so a case needs at least one event.
    for (std::size_t k = 0; k + 1 < c.Events.size(); ++k)
      ASSERT_FALSE(input.Ends(c.Events[k])) << "ended early, at event " << k;
    EXPECT_EQ(input.Ends(c.Events.back()), c.EndsAtLast);
  }
}
}  // namespace
