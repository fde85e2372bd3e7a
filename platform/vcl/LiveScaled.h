// The live window's magnified modes: the form's picture at a whole-number
// scale, centred, black around it. Where the display has a hardware
// renderer the graphics card magnifies a 640x480 texture with nearest
// sampling; elsewhere the palette draw itself writes each pixel as a block
// straight into the window's surface, in the one pass it makes anyway.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/vcl/WindowPaint.h"
#include "platform/vcl/LiveSurface.h"

class TScaledView {
 public:
  // FixedScale 0: the largest scale that fits the window, whatever its size.
  TScaledView(SDL_Window* Window, int FormWidth, int FormHeight, int FixedScale);
  ~TScaledView();
  TScaledView(const TScaledView&) = delete;
  TScaledView& operator=(const TScaledView&) = delete;

  void Paint(TBitmap* Picture, TColor Background);
  // Shows the window again after it was exposed or resized.
  void Repaint(bool SizeChanged);
  // Takes the picture out of the window's memory and lets the renderer go;
  // before the window goes.
  void Release();
  bool OnGraphicsCard() const { return renderer_ != nullptr; }

 private:
  void PaintSurface(TBitmap* Picture, TColor Background);
  void Present();

  SDL_Window* window_;
  const int formWidth_, formHeight_, fixedScale_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  TWindowSurface surface_;
  std::vector<std::uint32_t> staging_;
};
