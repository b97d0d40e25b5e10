// Small operations on binary grids (one byte per cell, 0 or 1): growing a
// set of cells and splitting it into connected parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanisk::extract {

struct BinaryGrid {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;  // rows top down; 1 = in the set

    uint8_t at(int x, int y) const { return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    uint8_t& at(int x, int y) { return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

BinaryGrid makeGrid(int width, int height);

// Every cell within `radius` cells (a square) of a set cell joins the set.
BinaryGrid dilateGrid(const BinaryGrid& grid, int radius);

// One 8-connected part of a grid's set.
struct GridComponent {
    int label = 0;  // 1, 2, ... as written into the label map
    int cellCount = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounding box, inclusive
};

// Labels the 8-connected parts of the set; `labels` gets one int per cell,
// 0 outside the set. Parts come in the order they were first met.
std::vector<GridComponent> labelComponents(const BinaryGrid& grid, std::vector<int>& labels);

}  // namespace vanisk::extract
