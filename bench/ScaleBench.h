// Benchmarks of the magnified palette draw, beside SDL's scaled blit.
#pragma once
#include <vector>

#include "bench/RatioTable.h"
#include "bench/ShowPoint.h"

// Point must outlive the benchmarks' run.
void RegisterScaleBenchmarks(const TShowPoint& Point, std::vector<TRatioRow>& Rows);
