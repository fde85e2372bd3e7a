// The sixteen stages as a table: which generators fill which slots, the
// spins of both objects, the tint and the cross-links.
#include <optional>

#include "bench/plain/PlainShow.h"

namespace {
using TMake = void (*)(TPointGrid&);
enum TSlot { A0, A1, B0, B1 };

struct TLoad {
  TSlot Slot;
  TMake Make;
};

// One stage's settings. An empty optional keeps what start-up or an earlier stage set, unlike a
// present value of zero or false.
struct TStage {
  TLoad Loads[3];
  // Entries of Loads past this count have a null Make and must not be called.
  int LoadCount;
  std::array<double, 3> SpinA;
  std::optional<std::array<double, 3>> SpinB;
  std::optional<std::array<std::uint8_t, 3>> Tint;
  std::optional<bool> CrossLinks;
};

// Added to the angles on each tick; stages 6 to 12 and 15 share these.
constexpr std::array<double, 3> kSpinA6{0.02, 0.1, 0.04}, kSpinB6{0.08, 0.02, 0.04};

// Stage 1 sets only the red of the tint; it is handled where the table is read.
const TStage kStages[15] = {
    {{{A0, MakeSphere}, {A1, MakeSphere}}, 2, {0.01, 0.03, 0.05}, {}, {}, {}},
    {{{A0, MakeSphere}, {A1, MakeSineSpindle}}, 2, {0.01, 0.04, 0.05}, {}, {}, {}},
    {{{A0, MakeCosineSpindle}, {A1, MakeSineSpindle}}, 2, {0.02, 0.08, 0.05}, {}, {}, {}},
    {{{A0, MakeCosineSpindle}, {A1, MakeSphere}, {B1, MakeSphere}}, 3, {0.01, 0.04, 0.02},
     {}, {}, {}},
    {{{A0, MakeSphere}, {B0, MakeSphere}}, 2, {0.01, 0.04, 0.02},
     std::array<double, 3>{0.01, 0.04, 0.02}, std::array<std::uint8_t, 3>{255, 128, 128}, {}},
    {{{A1, MakeSmallSphere}, {B1, MakeSmallSphere}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{255, 0, 0}, true},
    {{{A0, MakeSmallSphere}, {B0, MakeSmallSphere}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{128, 0, 128}, {}},
    {{{A1, MakeSineSpindle}, {B1, MakeCosineSpindle}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{0, 0, 255}, {}},
    {{{A0, MakeSmallSphere}, {B0, MakeSmallSphere}}, 2, kSpinA6, kSpinB6, {}, {}},
    {{{A1, MakePlane}, {B1, MakeSphere}}, 2, kSpinA6, kSpinB6, {}, {}},
    {{{A0, MakeSmallSphere}, {B0, MakeTube}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{128, 128, 0}, {}},
    {{{A1, MakeSpikySphere}, {B1, MakeSpikySphere}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{255, 255, 0}, {}},
    {{{A0, MakeSpikySphere}, {B0, MakeSpikySphere}}, 2, {0.04, 0.1, 0.06},
     std::array<double, 3>{0.08, 0.02, 0.08}, {}, false},
    {{{A1, MakeSpikySphere}, {B1, MakeSpikySphere}}, 2, {0.04, 0.1, 0.06},
     std::array<double, 3>{0.08, 0.02, 0.08}, std::array<std::uint8_t, 3>{128, 255, 0}, false},
    {{{A0, ClearGrid}, {B0, ClearGrid}}, 2, kSpinA6, kSpinB6,
     std::array<std::uint8_t, 3>{0, 255, 0}, false},
};

TPointGrid& SlotOf(TPlainShow& show, TSlot slot) {
  switch (slot) {
    case A0: return show.ShapeA0;
    case A1: return show.ShapeA1;
    case B0: return show.ShapeB0;
    // B1 comes here, and so would a new slot without a case of its own.
    default: return show.ShapeB1;
  }
}
}  // namespace

// Moves to the next stage and applies its row of the table. The caller must stop at the first
// false: a further call would make the stage 17, load nothing and return true.
bool PlainNextStage(TPlainShow& Show) {
  Show.Stage = static_cast<std::uint8_t>(Show.Stage + 1);
  if (Show.Stage == 16) return false;
  if (Show.Stage < 1 || Show.Stage > 15) return true;
  const TStage& s = kStages[Show.Stage - 1];
  for (int n = 0; n < s.LoadCount; ++n) s.Loads[n].Make(SlotOf(Show, s.Loads[n].Slot));
  // Object A's spins are elements 3 to 5, object B's 0 to 2. B gets none before stage 5, so it
  // holds its starting angles until then.
  for (int k = 0; k < 3; ++k) Show.Spins[3 + k] = s.SpinA[k];
  if (s.SpinB)
    for (int k = 0; k < 3; ++k) Show.Spins[k] = (*s.SpinB)[k];
  // Green is still 255 and blue 0 from start-up, so the tint becomes 255, 255, 0 and holds until
  // stage 5.
  if (Show.Stage == 1) Show.TintRed = 255;
  if (s.Tint) {
    Show.TintRed = (*s.Tint)[0];
    Show.TintGreen = (*s.Tint)[1];
    Show.TintBlue = (*s.Tint)[2];
  }
  // Tests presence, not value: the false of stage 13 must get through to switch off the links that
  // stage 6 switched on.
  if (s.CrossLinks) Show.CrossLinks = *s.CrossLinks;
  return true;
}
