// The live window's magnified modes: the form's picture at a whole-number
// scale, centred, black around it. Where the display has a hardware
// renderer the graphics card magnifies a 640x480 texture with nearest
// sampling; elsewhere the palette draw itself writes each pixel as a block
// straight into the window's surface, in the one pass it makes anyway.
// Where a renderer is the only way to the screen (Wayland) the form's own
// window goes through its texture too, unscaled.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/vcl/LivePresent.h"
#include "platform/vcl/LiveSurface.h"
#include "platform/vcl/WindowFit.h"
#include "platform/vcl/WindowPaint.h"

class TScaledView final : public TPresenter {
 public:
  // Through Renderer's texture, the view taking the renderer over; without
  // one, or when no texture can be made on it, in the window's surface.
  TScaledView(SDL_Window* Window, SDL_Renderer* Renderer, const TPresentAsk& Ask);
  ~TScaledView() override;
  TScaledView(const TScaledView&) = delete;
  TScaledView& operator=(const TScaledView&) = delete;

  bool Paint(TBitmap* Picture, TColor Background, std::string& Error) override;
  void Repaint(bool SizeChanged) override;
  const char* Way() const override;
  // Takes the picture out of the window's memory and lets the renderer go;
  // before the window goes.
  void Release();
  bool OnGraphicsCard() const { return renderer_ != nullptr; }

 private:
  bool PaintSurface(TBitmap* Picture, TColor Background, std::string& Error);
  bool Present(std::string& Error);

  SDL_Window* window_;
  const TPresentAsk ask_;
  TColor background_ = clBlack;  // around the unscaled picture
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  TWindowSurface surface_;
  std::vector<std::uint32_t> staging_;
};
