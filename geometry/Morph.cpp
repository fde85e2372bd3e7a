#include "geometry/Morph.h"

#include <cmath>

TPointGrid ShapeA0, ShapeA1, ShapeB0, ShapeB1;
TPointGrid MorphA, MorphB;

void MorphGrid(std::uint8_t Weight, const TPointGrid& Shape1,
               const TPointGrid& Shape0, TPointGrid& Output) {
  const std::int32_t w1 = Weight;
  const std::int32_t w0 = 255 - w1;
  // The weights sum to 255 against a divisor of 256: even the ends of the
  // range shrink by 255/256.
  auto blend = [&](std::int32_t v0, std::int32_t v1) {
    return (w0 * v0 + w1 * v1) / 256;
  };
  for (int k = 0; k < kGridPoints; ++k) {
    Output[k] = TPoint3D{blend(Shape0[k].x, Shape1[k].x),
                         blend(Shape0[k].y, Shape1[k].y),
                         blend(Shape0[k].z, Shape1[k].z)};
  }
}

// Truncating an extended value to an integer costs two control-word loads
// per conversion on plain x86-64; SSE3's fisttp truncates directly, with the
// same result, so machines that have it get a clone that uses it. The clones
// are chosen through an ifunc, which Windows programs cannot have.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define ORB_TRUNCATION_CLONES __attribute__((target_clones("sse3", "default")))
#else
#define ORB_TRUNCATION_CLONES
#endif

ORB_TRUNCATION_CLONES
void RotateGrid(const TPointGrid& Source, TPointGrid& Output, double AngleX,
                double AngleY, double AngleZ) {
  using L = long double;
  const double cx = static_cast<double>(std::cos(L{AngleX}));
  const double cy = static_cast<double>(std::cos(L{AngleY}));
  const double cz = static_cast<double>(std::cos(L{AngleZ}));
  const double sx = static_cast<double>(std::sin(L{AngleX}));
  const double sy = static_cast<double>(std::sin(L{AngleY}));
  const double sz = static_cast<double>(std::sin(L{AngleZ}));

  // Each element is formed in extended precision and rounded once.
  const double m11 = static_cast<double>(L{cz} * cy + L{sz} * sx * sy);
  const double m12 = static_cast<double>(-L{sz} * cy + L{cz} * sx * sy);
  const double m13 = static_cast<double>(L{cx} * sy);
  const double m21 = static_cast<double>(L{sz} * cx);
  const double m22 = static_cast<double>(L{cz} * cx);
  const double m23 = static_cast<double>(-L{sx});
  const double m31 = static_cast<double>(-L{sy} * cz + L{sz} * sx * cy);
  const double m32 = static_cast<double>(L{sz} * sy + L{cz} * sx * cy);
  const double m33 = static_cast<double>(L{cx} * cy);

  for (int k = 0; k < kGridPoints; ++k) {
    const L x = Source[k].x, y = Source[k].y, z = Source[k].z;
    // Truncate before the offset: a rotated x of -47.94 lands on 320 - 47.
    Output[k] = TPoint3D{Trunc(x * m11 + y * m12 + z * m13) + kScreenCenterX,
                         Trunc(x * m21 + y * m22 + z * m23) + kScreenCenterY,
                         Trunc(x * m31 + y * m32 + z * m33) + kDepthOffset};
  }
}
