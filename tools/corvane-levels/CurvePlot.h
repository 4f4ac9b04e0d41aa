// Pictures of the difficulty curve: each level's score over its band (Curve.h), as text for a
// terminal and as a PNG.
#pragma once

#include <string>
#include <vector>

struct CurvePoint {
    int Level = 0;
    double Score = 0.0;
    bool Hard = false;  // marked Hard
};

// Rows from score 10 down to 0 by halves, a column per level (two levels a column past 120 levels):
// ':' the band, '-' the target, '*' a level's score, 'H' a Hard level's, '!' a score off its band.
std::string CurvePlotText(const std::vector<CurvePoint>& points);
// The same as a picture, 4 pixels a level: the band shaded, the target line, the Hard band's lower
// edge in red, a level as a dot (blue, red when Hard, black when off its band).
bool WriteCurvePng(const std::vector<CurvePoint>& points, const std::string& path, std::string* error);
