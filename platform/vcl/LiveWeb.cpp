#include "platform/vcl/LiveWeb.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/vcl/WindowPaint.h"
#include "platform/win32/PaletteBlit.h"

extern "C" void orb_canvas_frame(void* Backend);

namespace {
// The canvas takes RGBA bytes; the window's picture is 0x00RRGGBB words.
// Only the page's JavaScript touches the canvas, so it keeps whatever was
// drawn last once the program has ended.
EM_JS(int, web_canvas_usable, (), {
  const canvas = Module['canvas'];
  return canvas && canvas.getContext ? 1 : 0;
});

// Backend: what orb_canvas_frame is handed at an animation frame.
EM_JS(int, web_canvas_open, (int width, int height, void* backend), {
  const canvas = Module['canvas'];
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', {alpha: false});
  if (!context) return 0;
  Module['webScreen'] = {context: context, backend: backend, image: null, at: 0, frame: 0};
  return 1;
});

EM_JS(int, web_draws_each_paint, (), { return Module['drawEachPaint'] ? 1 : 0; });

// One draw at the page's next animation frame, however many paints come
// before it.
EM_JS(void, web_canvas_want_frame, (), {
  const screen = Module['webScreen'];
  if (screen.frame) return;
  screen.frame = requestAnimationFrame(() => {
    screen.frame = 0;
    if (!runtimeExited && !ABORT) _orb_canvas_frame(screen.backend);
  });
});

EM_JS(void, web_canvas_close, (), {
  const screen = Module['webScreen'];
  if (screen && screen.frame) cancelAnimationFrame(screen.frame);
  if (screen) screen.frame = 0;
});

// The image's bytes are the program's own memory at rgba: made once, and
// again only where a grown heap has moved the memory.
EM_JS(void, web_canvas_put, (const void* rgba, int width, int height, double tick), {
  const screen = Module['webScreen'];
  if (!screen.image || screen.image.data.buffer !== HEAPU8.buffer || screen.at !== rgba) {
    screen.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                                 width, height);
    screen.at = rgba;
  }
  screen.context.putImageData(screen.image, 0, 0);
  if (Module['onPaint']) Module['onPaint'](tick);
});

EM_JS(void, web_error_report, (const char* title, const char* text), {
  const t = UTF8ToString(title);
  const x = UTF8ToString(text);
  console.error(t + ': ' + x);
  if (Module['onErrorReport']) Module['onErrorReport'](t, x);
});

// 0x00RRGGBB, whose bytes in memory are B, G, R, 0, as the word whose bytes
// are R, G, B, 255.
constexpr std::uint32_t CanvasWord(std::uint32_t v) {
  return 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
}

class TWebBackend final : public TBackend {
 public:
  ~TWebBackend() override { web_canvas_close(); }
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
  // Puts the last paint on the canvas, if it is not there yet.
  void Draw();

 private:
  // What the last paint left for the canvas.
  enum class TDue {
    Nothing,  // the canvas shows it already
    Indices,  // the 8-bit picture at shown_ through colors_
    Bytes,    // canvas_ holds it
  };
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> window_;  // 0x00RRGGBB, the picture on loan here
  // The canvas's RGBA bytes, which the page's image is made over: a draw
  // writes them and the browser copies them onto the canvas.
  std::vector<std::uint32_t> canvas_;
  // The frames the show draws whole in 8 bits are kept so, in two places in
  // turn: the one last painted stays as it is until it is drawn, whatever
  // the next tick draws.
  std::vector<std::uint8_t> indices_[2];
  TIndexedPicture indexed_;
  const std::uint8_t* shown_ = nullptr;  // the indices of the last paint
  std::uint32_t colors_[kColorTableSize] = {};  // its colours, 0x00RRGGBB
  TDue due_ = TDue::Nothing;
  std::int64_t dueTick_ = 0;  // the ticks dispatched when it was painted
  bool eachPaint_ = false;  // every paint drawn at once, not at the next frame
  std::int64_t ticks_ = 0;  // dispatched so far
  TPixelLoan loan_;  // after window_ and indexed_: revoked while they are there
};

void TWebBackend::CreateWindow(const TWindowDesc& Desc) {
  if (!window_.empty()) throw Exception("The window exists already");
  if (Desc.Width <= 0 || Desc.Height <= 0)
    throw Exception("Cannot create a window of that size");
  if (web_canvas_open(Desc.Width, Desc.Height, this) == 0)
    throw Exception("Cannot draw on the page's canvas");
  eachPaint_ = web_draws_each_paint() != 0;
  width_ = Desc.Width;
  height_ = Desc.Height;
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  window_.assign(count, Desc.Color);
  canvas_.resize(count);
  for (auto& place : indices_) place.resize(count);
  indexed_.Place = [this] {
    return indices_[0].data() == shown_ ? indices_[1].data() : indices_[0].data();
  };
  indexed_.ReadHere = true;
}

void TWebBackend::DestroyWindow() {
  Draw();
  web_canvas_close();
  loan_.Revoke();
  window_.clear();
}

void TWebBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (window_.empty()) return;
  // A picture the window's size moves into the window's memory and is drawn
  // there from then on, a whole 8-bit draw kept as it came; anything else is
  // composed over the background.
  if (Picture != nullptr && Picture->Width() == width_ && Picture->Height() == height_) {
    if (!loan_.Holds(*Picture)) loan_.Lend(*Picture, window_.data(), indexed_);
  } else {
    loan_.Revoke();
    ComposeWindow(window_.data(), width_, height_, width_, Picture, Background);
  }
  if (indexed_.Indices != nullptr) {
    shown_ = indexed_.Indices;
    std::copy(std::begin(indexed_.Colors), std::end(indexed_.Colors), colors_);
    due_ = TDue::Indices;
  } else {
    // The window's pixels may change before the frame comes.
    for (std::size_t i = 0; i < canvas_.size(); ++i) canvas_[i] = CanvasWord(window_[i]);
    due_ = TDue::Bytes;
  }
  dueTick_ = ticks_;
  if (eachPaint_)
    Draw();
  else
    web_canvas_want_frame();
}

void TWebBackend::Draw() {
  if (due_ == TDue::Nothing || window_.empty()) return;
  if (due_ == TDue::Indices) {
    // The colours as the canvas's words, then the 8-bit picture looked up
    // through them straight into the canvas's bytes: one pass.
    std::uint32_t words[kColorTableSize];
    for (int i = 0; i < kColorTableSize; ++i) words[i] = CanvasWord(colors_[i]);
    TPairLut lut;
    MakePairLut(words, lut);
    PaletteBlitRun(shown_, canvas_.data(), canvas_.size(), lut, false);
  }
  due_ = TDue::Nothing;
  web_canvas_put(canvas_.data(), width_, height_, static_cast<double>(dueTick_));
}
}  // namespace

// The page's animation frame: the last paint onto the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void orb_canvas_frame(void* Backend) {
  static_cast<TWebBackend*>(Backend)->Draw();
}

std::unique_ptr<TBackend> OpenWebBackend(std::string& Error) {
  if (web_canvas_usable() == 0) {
    Error = "the page has no canvas (Module.canvas)";
    return nullptr;
  }
  return std::make_unique<TWebBackend>();
}
