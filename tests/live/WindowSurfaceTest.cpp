// The window's surface with the picture lent into its memory. SDL renews a
// surface at the same size as well, here as a fullscreen window that fills
// the screen goes back to a window of that size: the picture must come home
// before the old surface is freed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/LiveSurface.h"

namespace {
TEST(WindowSurface, APictureComesHomeBeforeSDLRenewsTheSurfaceAtTheSameSize) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_DisplayMode screen;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &screen), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("surface", 0, 0, screen.w, screen.h,
                                        SDL_WINDOW_FULLSCREEN_DESKTOP);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    TWindowSurface surface;
    std::string error;
    SDL_Surface* s = surface.Get(window, error);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pitch, screen.w * 4);
    TBitmap picture(screen.w, screen.h);
    surface.Loan().Lend(picture, static_cast<std::uint32_t*>(s->pixels));
    surface.LentAt(*s);
    const std::size_t count = static_cast<std::size_t>(screen.w) * screen.h;
    std::uint32_t* drawing = picture.Canvas()->Handle()->Pixels;
    for (std::size_t i = 0; i < count; ++i) drawing[i] = static_cast<std::uint32_t>(i * 2654435761u);
    const std::vector<std::uint32_t> drawn(drawing, drawing + count);

    ASSERT_EQ(SDL_SetWindowFullscreen(window, 0), 0) << SDL_GetError();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    ASSERT_EQ(w, screen.w);
    ASSERT_EQ(h, screen.h);
    EXPECT_FALSE(surface.Loan().Lent()) << "the picture stays in the surface SDL frees next";
    ASSERT_NE(surface.Get(window, error), nullptr);  // the old surface goes here
    EXPECT_EQ(std::vector<std::uint32_t>(picture.Pixels(), picture.Pixels() + count), drawn);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace
