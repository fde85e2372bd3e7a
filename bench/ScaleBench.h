// Benchmarks of the magnified palette draw, beside SDL's scaled blit.
#pragma once
#include <vector>

#include "RatioTable.h"
#include "ShowPoint.h"

// Point must outlive the benchmarks' run.
void RegisterScaleBenchmarks(const TShowPoint& Point, std::vector<TRatioRow>& Rows);
