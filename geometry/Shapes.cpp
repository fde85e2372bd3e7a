// The shape generators, in extended precision: each coordinate is its
// formula's exact value truncated toward zero.
#include <cmath>

#include "geometry/PointGrid.h"

namespace {
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr int kLast = kGridSide - 1;  // 14: the closing row and the last ring

// Angle of index k about the axis: k times pi, times 2, over 14.
long double Theta(int k) { return k * kPi * 2 / 14; }

// Ring factor sqrt(1 - ((7 - j) / 7)^2), formed as sqrt(49 - (7 - j)^2) / 14
// * 2 and held as a double.
double RingFactor(int j) {
  const int d = 7 - j;
  return static_cast<double>(std::sqrt(static_cast<long double>(49 - d * d)) /
                             14 * 2);
}

template <class Point>
void Fill(TPointGrid& grid, Point point) {
  for (int i = 0; i <= kLast; ++i)
    for (int j = 0; j <= kLast; ++j) grid[GridIndex(i, j)] = point(i, j);
}

// Spindles: the column index used as an angle gives the ring radius.
template <class Profile>
void Spindle(TPointGrid& grid, Profile profile) {
  constexpr long double kStep = 80.0L / 7;
  Fill(grid, [&](int i, int j) {
    const double rho = static_cast<double>(profile(Theta(j)));
    return TPoint3D{Trunc(std::sin(Theta(i)) * rho * 80) + 150,
                    Trunc(std::cos(Theta(i)) * rho * 80),
                    Trunc(100 - j * kStep)};
  });
}
}  // namespace

void MakeSphere(TPointGrid& Grid) {
  constexpr long double kStep = 100.0L / 7;
  Fill(Grid, [](int i, int j) {
    const double q = RingFactor(j);
    return TPoint3D{Trunc(std::sin(Theta(i)) * q * 100) + 150,
                    Trunc(std::cos(Theta(i)) * q * 100),
                    Trunc(100 - j * kStep)};
  });
}

void MakeSpikySphere(TPointGrid& Grid) {
  constexpr long double kStep = 150.0L / 7;
  Fill(Grid, [](int i, int j) {
    long double s = 1;
    if (i % 2 == 0) s /= 2;
    if (j % 2 == 0) s /= 2;
    const long double r = s * RingFactor(j);
    return TPoint3D{Trunc(std::sin(Theta(i)) * r * 150) + 150,
                    Trunc(std::cos(Theta(i)) * r * 150),
                    Trunc((128 - j * kStep) * s)};
  });
}

void MakeTube(TPointGrid& Grid) {
  constexpr long double kStep = 120.0L / 7;
  Fill(Grid, [](int i, int j) {
    return TPoint3D{Trunc(std::sin(Theta(i)) * 120) + 150,
                    Trunc(std::cos(Theta(i)) * 120), Trunc(100 - j * kStep)};
  });
}

void MakeSmallSphere(TPointGrid& Grid) {
  Fill(Grid, [](int i, int j) {
    const double q = RingFactor(j);
    return TPoint3D{Trunc(std::sin(Theta(i)) * q * 70) + 250,
                    Trunc(std::cos(Theta(i)) * q * 70), 100 - 10 * j};
  });
}

void MakeSineSpindle(TPointGrid& Grid) {
  Spindle(Grid, [](long double a) { return std::sin(a); });
}

void MakeCosineSpindle(TPointGrid& Grid) {
  Spindle(Grid, [](long double a) { return std::cos(a); });
}

void MakePlane(TPointGrid& Grid) {
  Fill(Grid, [](int i, int j) {
    return TPoint3D{Trunc(i / 14.0L * 460), Trunc(j / 14.0L * 460), 250};
  });
}

void ClearGrid(TPointGrid& Grid) { Grid.fill(TPoint3D{0, 0, 0}); }
