/*
 * Makes zero-filled grids, grows a set by a square and splits a set into 8-connected parts with
 * their sizes and bounding boxes. Cells lie row after row, so a cell's index is y * width + x, and
 * the label map uses the same index. Growing returns a new grid and leaves its input as it was.
 */
#include "extract/pixel_grid.h"

#include <algorithm>

namespace vanisk::extract {

BinaryGrid makeGrid(int width, int height) {
    BinaryGrid grid;
    grid.width = width;
    grid.height = height;
    grid.cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return grid;
}

// The square is the product of a horizontal and a vertical span, so the second pass, reading the
// first one's result, also fills the corners. The cost per cell does not depend on the radius.
BinaryGrid dilateGrid(const BinaryGrid& grid, int radius) {
    // Separable: a row pass then a column pass of a running window count.
    BinaryGrid rows = makeGrid(grid.width, grid.height);
    for (int y = 0; y < grid.height; ++y) {
        // Stands for no set cell seen yet: far enough back that the window test fails for any
        // practical radius.
        int lastSet = -1000000;
        // Each step decides the cell `radius` behind x, once its whole window has been read, so
        // the scan runs past the edge to reach the last cells. With radius 1 and only cell 5 set,
        // x = 5, 6 and 7 set targets 4, 5 and 6; at x = 8 the distance 3 exceeds 2.
        for (int x = 0; x < grid.width + radius; ++x) {
            if (x < grid.width && grid.at(x, y)) lastSet = x;
            const int target = x - radius;
            if (target >= 0 && x - lastSet <= 2 * radius) rows.at(target, y) = 1;
        }
    }
    BinaryGrid out = makeGrid(grid.width, grid.height);
    for (int x = 0; x < grid.width; ++x) {
        int lastSet = -1000000;
        for (int y = 0; y < grid.height + radius; ++y) {
            if (y < grid.height && rows.at(x, y)) lastSet = y;
            const int target = y - radius;
            if (target >= 0 && y - lastSet <= 2 * radius) out.at(x, target) = 1;
        }
    }
    return out;
}

// Flood fill with its own stack, so a large part cannot exhaust the call stack. A part's label is
// its index in the result plus one, which lets callers look it up as parts[label - 1].
std::vector<GridComponent> labelComponents(const BinaryGrid& grid, std::vector<int>& labels) {
    labels.assign(grid.cells.size(), 0);
    std::vector<GridComponent> parts;
    std::vector<int> stack;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const size_t start = static_cast<size_t>(y) * static_cast<size_t>(grid.width) + x;
            if (!grid.cells[start] || labels[start]) continue;
            GridComponent part;
            part.label = static_cast<int>(parts.size()) + 1;
            part.minX = part.maxX = x;
            part.minY = part.maxY = y;
            labels[start] = part.label;
            stack.assign(1, static_cast<int>(start));
            while (!stack.empty()) {
                const int cell = stack.back();
                stack.pop_back();
                const int cx = cell % grid.width;
                const int cy = cell / grid.width;
                ++part.cellCount;
                part.minX = std::min(part.minX, cx);
                part.maxX = std::max(part.maxX, cx);
                part.minY = std::min(part.minY, cy);
                part.maxY = std::max(part.maxY, cy);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx;
                        const int ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height) continue;
                        const size_t next = static_cast<size_t>(ny) * static_cast<size_t>(grid.width) + nx;
                        if (grid.cells[next] && !labels[next]) {
                            // Labelled when pushed, not when popped: otherwise several neighbours
                            // could push the same cell and cellCount would count it more than
                            // once.
                            labels[next] = part.label;
                            stack.push_back(static_cast<int>(next));
                        }
                    }
                }
            }
            parts.push_back(part);
        }
    }
    return parts;
}

}  // namespace vanisk::extract
