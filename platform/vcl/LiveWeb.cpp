#include "platform/vcl/LiveWeb.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/vcl/WindowPaint.h"

namespace {
// The canvas takes RGBA bytes; the window's picture is 0x00RRGGBB words.
// Only the page's JavaScript touches the canvas, so it keeps whatever was
// painted last once the program has ended.
EM_JS(int, web_canvas_usable, (), {
  const canvas = Module['canvas'];
  return canvas && canvas.getContext ? 1 : 0;
});

EM_JS(int, web_canvas_open, (int width, int height), {
  const canvas = Module['canvas'];
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', {alpha: false});
  if (!context) return 0;
  Module['webScreen'] = {context: context, image: context.createImageData(width, height)};
  return 1;
});

EM_JS(void, web_canvas_put, (const void* rgba, int width, int height, double tick), {
  const screen = Module['webScreen'];
  screen.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  screen.context.putImageData(screen.image, 0, 0);
  if (Module['onPaint']) Module['onPaint'](tick);
});

EM_JS(void, web_error_report, (const char* title, const char* text), {
  const t = UTF8ToString(title);
  const x = UTF8ToString(text);
  console.error(t + ': ' + x);
  if (Module['onErrorReport']) Module['onErrorReport'](t, x);
});

// 0x00RRGGBB, whose bytes in memory are B, G, R, 0, as R, G, B, 255.
void ToCanvasBytes(const std::uint32_t* From, std::uint32_t* To, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) {
    const std::uint32_t v = From[i];
    To[i] = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
  }
}

class TWebBackend final : public TBackend {
 public:
  void CreateWindow(const TWindowDesc& Desc) override;
  // The canvas is part of the page and stays in it, showing the last paint.
  void ShowWindow() override {}
  void HideWindow() override {}
  void DestroyWindow() override;
  void PaintWindow(TBitmap* Picture, TColor Background) override;
  // The page's clock, performance.now(), in nanoseconds.
  std::int64_t Now() override { return std::llround(emscripten_get_now() * 1e6); }
  // Gives the thread to the browser until the moment, once, in whole
  // milliseconds as its timers count. No event ever comes.
  TWaitEnd WaitUntil(std::int64_t Due, bool) override {
    if (Due == kNever) return TWaitEnd::Never;
    const std::int64_t left = Due - Now();
    if (left > 0) emscripten_sleep(static_cast<unsigned>((left + 999'999) / 1'000'000));
    return TWaitEnd::Due;
  }
  bool PollEvent(TWindowEvent&, bool) override { return false; }
  void ShowErrorReport(const std::string& Title, const std::string& Text) override {
    web_error_report(Title.c_str(), Text.c_str());
  }
  bool TickStarting(std::int64_t Number) override {
    ticks_ = Number;
    return true;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> window_;  // 0x00RRGGBB, the picture on loan here
  std::vector<std::uint32_t> canvas_;  // the same as the canvas's RGBA bytes
  std::int64_t ticks_ = 0;  // dispatched so far
  TPixelLoan loan_;  // after window_: revoked while the memory is still there
};

void TWebBackend::CreateWindow(const TWindowDesc& Desc) {
  if (!window_.empty()) throw Exception("The window exists already");
  if (Desc.Width <= 0 || Desc.Height <= 0)
    throw Exception("Cannot create a window of that size");
  if (web_canvas_open(Desc.Width, Desc.Height) == 0)
    throw Exception("Cannot draw on the page's canvas");
  width_ = Desc.Width;
  height_ = Desc.Height;
  window_.assign(static_cast<std::size_t>(width_) * height_, Desc.Color);
  canvas_.resize(window_.size());
}

void TWebBackend::DestroyWindow() {
  loan_.Revoke();
  window_.clear();
}

void TWebBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (window_.empty()) return;
  // A picture the window's size moves into the window's memory and is drawn
  // there from then on; anything else is composed over the background.
  if (Picture != nullptr && Picture->Width() == width_ && Picture->Height() == height_) {
    if (!loan_.Holds(*Picture)) loan_.Lend(*Picture, window_.data());
  } else {
    loan_.Revoke();
    ComposeWindow(window_.data(), width_, height_, width_, Picture, Background);
  }
  ToCanvasBytes(window_.data(), canvas_.data(), canvas_.size());
  web_canvas_put(canvas_.data(), width_, height_, static_cast<double>(ticks_));
}
}  // namespace

std::unique_ptr<TBackend> OpenWebBackend(std::string& Error) {
  if (web_canvas_usable() == 0) {
    Error = "the page has no canvas (Module.canvas)";
    return nullptr;
  }
  return std::make_unique<TWebBackend>();
}
