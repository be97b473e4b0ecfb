#pragma once

#include "fuzzcheck.h"

#include <QString>

// What the fuzz targets over the grid and the libraries above it share, besides
// fuzzcheck.h: a QGuiApplication on the offscreen platform (the grid measures texts
// with fonts), message boxes and the end of the program answered without a window.
namespace tabulo::fuzz {

// Counts the boxes and ends of the program that an input caused, so that a target
// can require that a refusal was reported.
struct Outcomes
{
    int boxes = 0;
    int ends = 0;
    QString lastText;
    void reset() { *this = Outcomes{}; }
};
Outcomes &outcomes();

} // namespace tabulo::fuzz
