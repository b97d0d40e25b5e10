#include "extract/logo_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "extract/extraction_thresholds.h"
#include "extract/half_resolution.h"
#include "extract/pixel_grid.h"

namespace vanisk::extract {

namespace {

const SearchThresholds& kSearch = kExtractionThresholds.search;

// Planes of gradient per cell: per channel, horizontal and vertical.
constexpr int kGradients = 6;

size_t cellIndex(const LogoSearch& search, int hx, int hy) {
    return static_cast<size_t>(hy) * static_cast<size_t>(search.hw) + static_cast<size_t>(hx);
}

size_t cellCount(const LogoSearch& search) { return static_cast<size_t>(search.hw) * static_cast<size_t>(search.hh); }

size_t bitsPerFrame(const LogoSearch& search) { return (search.bandCells + 1) / 2; }

// Edge bits of one frame read at a cell: 1 x+, 2 x-, 4 y+, 8 y-.
uint8_t edgeBitsAt(const LogoSearch& search, size_t frame, size_t cell) {
    const int32_t place = search.bandIndex[cell];
    if (place < 0) return 0;
    const uint8_t byte = search.edgeBits[frame * bitsPerFrame(search) + static_cast<size_t>(place) / 2];
    return (place & 1) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 15);
}

uint8_t edgeBit(const LogoEdge& edge) { return static_cast<uint8_t>(1u << (edge.axis * 2 + (edge.sign < 0 ? 1 : 0))); }

// The median change of the green channel from the scene's first frame.
int changeFromKey(const LogoSearch& search) {
    std::array<int, 256> histogram{};
    const uint8_t* green = search.plane.data() + cellCount(search);
    size_t i = 0;
    for (int hy = 0; hy < search.hh; hy += kSearch.keyStep)
        for (int hx = 0; hx < search.hw; hx += kSearch.keyStep, ++i)
            ++histogram[static_cast<size_t>(std::abs(green[cellIndex(search, hx, hy)] - search.sceneKey[i]))];
    size_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += static_cast<size_t>(histogram[static_cast<size_t>(level)]);
        if (2 * seen >= i) return level;
    }
    return 255;
}

void takeSceneKey(LogoSearch& search) {
    search.sceneKey.clear();
    const uint8_t* green = search.plane.data() + cellCount(search);
    for (int hy = 0; hy < search.hh; hy += kSearch.keyStep)
        for (int hx = 0; hx < search.hw; hx += kSearch.keyStep) search.sceneKey.push_back(green[cellIndex(search, hx, hy)]);
}

// The scene's mean gradients, each clipped, join the clip's evidence.
void closeScene(LogoSearch& search) {
    if (search.sceneFrames == 0) return;
    const size_t cells = cellCount(search);
    const float cap = static_cast<float>(search.settings.sceneCap);
    const float frames = static_cast<float>(search.sceneFrames);
    for (const LogoSearch::Span& span : search.spans) {
        for (int k = 0; k < kGradients; ++k) {
            const size_t base = static_cast<size_t>(k) * cells + cellIndex(search, 0, span.row);
            int32_t* sums = search.sceneSums.data() + base;
            float* evidence = search.evidence.data() + base;
            for (int hx = span.begin; hx < span.end; ++hx) {
                evidence[hx] += std::clamp(static_cast<float>(sums[hx]) / frames, -cap, cap);
                sums[hx] = 0;
            }
        }
    }
    ++search.scenes;
    search.sceneFrames = 0;
}

// One row's gradients of one channel: summed into the scene and marked in
// the row's edge bits. Plain loops over contiguous memory that does not
// overlap, which the compiler vectorizes.
void addRowGradients(const uint8_t* __restrict plane, const uint8_t* __restrict above,
                     const uint8_t* __restrict below, int32_t* __restrict xSums, int32_t* __restrict ySums,
                     uint8_t* __restrict bits, int first, int end, int level) {
    for (int hx = first; hx < end; ++hx) {
        const int gx = plane[hx + 1] - plane[hx - 1];
        const int gy = below[hx] - above[hx];
        xSums[hx] += gx;
        ySums[hx] += gy;
        bits[hx] = static_cast<uint8_t>(bits[hx] | (gx >= level ? 1 : 0) | (gx <= -level ? 2 : 0) |
                                        (gy >= level ? 4 : 0) | (gy <= -level ? 8 : 0));
    }
}

// The picture without letterbox or pillarbox bars, in cells [first, last].
struct ActiveArea {
    int firstX, lastX, firstY, lastY;
    bool holds(int hx, int hy) const { return hx >= firstX && hx <= lastX && hy >= firstY && hy <= lastY; }
};

ActiveArea findActiveArea(const LogoSearch& search) {
    ActiveArea area{0, search.hw - 1, 0, search.hh - 1};
    while (area.firstY < area.lastY && search.rowPeak[area.firstY] <= kSearch.barLevel) ++area.firstY;
    while (area.lastY > area.firstY && search.rowPeak[area.lastY] <= kSearch.barLevel) --area.lastY;
    while (area.firstX < area.lastX && search.columnPeak[area.firstX] <= kSearch.barLevel) ++area.firstX;
    while (area.lastX > area.firstX && search.columnPeak[area.lastX] <= kSearch.barLevel) --area.lastX;
    return area;
}

// Cells this close to a bar hold the bar's own border, not a logo.
ActiveArea awayFromBars(const LogoSearch& search, ActiveArea area) {
    if (area.firstY > 0) area.firstY += kSearch.barClearance;
    if (area.lastY < search.hh - 1) area.lastY -= kSearch.barClearance;
    if (area.firstX > 0) area.firstX += kSearch.barClearance;
    if (area.lastX < search.hw - 1) area.lastX -= kSearch.barClearance;
    return area;
}

// Per cell: the mean over the scenes of its strongest clipped gradient, and
// which gradient that was (channel * 2 + axis, the sign in front).
struct EvidenceMap {
    std::vector<float> score;
    std::vector<int8_t> strongest;
};

EvidenceMap evidenceMap(const LogoSearch& search) {
    const size_t cells = cellCount(search);
    EvidenceMap map;
    map.score.assign(cells, 0.0f);
    map.strongest.assign(cells, 0);
    const float scenes = static_cast<float>(std::max(search.scenes, 1));
    for (const LogoSearch::Span& span : search.spans) {
        for (int hx = span.begin; hx < span.end; ++hx) {
            const size_t cell = cellIndex(search, hx, span.row);
            int best = 0;
            float bestValue = 0;
            for (int k = 0; k < kGradients; ++k) {
                const float value = search.evidence[static_cast<size_t>(k) * cells + cell];
                if (std::fabs(value) > std::fabs(bestValue)) {
                    bestValue = value;
                    best = k;
                }
            }
            map.score[cell] = std::fabs(bestValue) / scenes;
            map.strongest[cell] = static_cast<int8_t>(bestValue >= 0 ? best + 1 : -(best + 1));
        }
    }
    return map;
}

// The median evidence of the searched cells in `area`: most are picture.
double typicalScore(const LogoSearch& search, const EvidenceMap& map, const ActiveArea& area) {
    std::vector<float> scores;
    for (const LogoSearch::Span& span : search.spans)
        for (int hx = span.begin; hx < span.end; ++hx)
            if (area.holds(hx, span.row)) scores.push_back(map.score[cellIndex(search, hx, span.row)]);
    if (scores.empty()) return 0;
    auto middle = scores.begin() + static_cast<ptrdiff_t>(scores.size() / 2);
    std::nth_element(scores.begin(), middle, scores.end());
    return *middle;
}

BinaryGrid thresholded(const LogoSearch& search, const EvidenceMap& map, const ActiveArea& area, double least) {
    BinaryGrid grid = makeGrid(search.hw, search.hh);
    for (int hy = std::max(area.firstY, 0); hy <= area.lastY; ++hy)
        for (int hx = std::max(area.firstX, 0); hx <= area.lastX; ++hx)
            grid.at(hx, hy) = map.score[cellIndex(search, hx, hy)] >= least ? 1 : 0;
    return grid;
}

// A logo covers at most a third of the width and of the height (a
// channel's name in a lower band can be wider than a quarter), or all of a
// rectangle searched on its own.
PixelRect largestLogo(const LogoSearch& search) {
    if (search.settings.within.width > 0 && search.settings.within.height > 0)
        return PixelRect{0, 0, search.settings.within.width + 4, search.settings.within.height + 4};
    return PixelRect{0, 0, search.frameWidth / 3, search.frameHeight / 3};
}

// Straight runs of edge cells longer than a logo can be are the picture's
// (the border of a pillarbox that some programmes have, a horizon): dropped,
// so that a logo next to one is not merged with it into something no logo
// is. A run goes on over short gaps where the line was weaker; cells of it
// with evidence of `keep` or more stay.
void dropLongLines(const LogoSearch& search, BinaryGrid& grid, const EvidenceMap& map, double keep) {
    std::vector<uint8_t> drop(grid.cells.size(), 0);
    // Along one line of cells: `count` cells from `first`, `step` apart.
    auto scan = [&](size_t first, size_t step, int count, int longest) {
        int start = -1, last = -1;
        auto close = [&]() {
            if (start >= 0 && last - start + 1 > longest)
                for (int i = start; i <= last; ++i) drop[first + static_cast<size_t>(i) * step] = 1;
        };
        for (int i = 0; i < count; ++i) {
            if (!grid.cells[first + static_cast<size_t>(i) * step]) continue;
            if (start < 0 || i - last > kSearch.lineGap) {
                close();
                start = i;
            }
            last = i;
        }
        close();
    };
    const size_t width = static_cast<size_t>(search.hw);
    const PixelRect largest = largestLogo(search);
    for (int hx = 0; hx < search.hw; ++hx) scan(static_cast<size_t>(hx), width, search.hh, largest.height / 2);
    for (int hy = 0; hy < search.hh; ++hy) scan(cellIndex(search, 0, hy), 1, search.hw, largest.width / 2);
    // A logo the line runs through keeps its own, stronger cells.
    for (size_t cell = 0; cell < drop.size(); ++cell)
        if (drop[cell] && map.score[cell] < keep) grid.cells[cell] = 0;
}

// Weak evidence that continues a logo's strokes comes in connected runs;
// the picture's leftovers at that level are scattered cells.
void dropLoneCells(const LogoSearch& search, BinaryGrid& grid) {
    const BinaryGrid before = grid;
    for (int hy = 0; hy < search.hh; ++hy) {
        for (int hx = 0; hx < search.hw; ++hx) {
            if (!before.at(hx, hy)) continue;
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = hx + dx, y = hy + dy;
                    if ((dx || dy) && x >= 0 && y >= 0 && x < search.hw && y < search.hh) neighbours += before.at(x, y);
                }
            if (neighbours < kSearch.leastNeighbours) grid.at(hx, hy) = 0;
        }
    }
}

// Within one scene a mean can be made of anything that changes about a
// stable average (a clock's digits, moving squares over a still picture): a
// logo's edge also shows, with its sign, in most single frames. Cells of
// `grid` that do not are dropped. (The bits do not tell the channels apart,
// and a coloured logo's edge may have opposite signs in two of them: the
// other sign showing too is no evidence against it.)
void keepSteadyEdges(const LogoSearch& search, const EvidenceMap& map, BinaryGrid& grid) {
    const double frames = static_cast<double>(search.framesRead);
    for (size_t cell = 0; cell < grid.cells.size(); ++cell) {
        if (!grid.cells[cell]) continue;
        const int strongest = std::abs(map.strongest[cell]) - 1;
        const int axis = strongest % 2;
        const uint8_t along = static_cast<uint8_t>(1u << (axis * 2 + (map.strongest[cell] > 0 ? 0 : 1)));
        int shown = 0;
        for (size_t read = 0; read < static_cast<size_t>(search.framesRead); ++read)
            shown += (edgeBitsAt(search, read, cell) & along) ? 1 : 0;
        if (shown < kSearch.steadyFrames * frames) grid.cells[cell] = 0;
    }
}

bool fitsLogoLimits(const LogoSearch& search, const GridComponent& part) {
    const PixelRect largest = largestLogo(search);
    return 2 * (part.maxX - part.minX + 1) <= largest.width && 2 * (part.maxY - part.minY + 1) <= largest.height;
}


// The edges of a logo grow with the picture's width (they are lines), so
// does the least of them that is still worth a set.
int minimumEdgeCells(const LogoSearch& search) { return std::max(10, search.hw / 10); }

// A logo's edges fill a good share of its box (strokes of letters, the rim
// and parts of an emblem); picture detail is scattered: a few cells spread
// thinly over a large box.
bool denseEnough(const GridComponent& part) {
    const double box = static_cast<double>(part.maxX - part.minX + 1) * static_cast<double>(part.maxY - part.minY + 1);
    return part.cellCount >= kSearch.leastFill * box;
}

// Parts of the edge map with their own cells (not the merged ones).
struct Candidate {
    GridComponent part;
    std::vector<size_t> cells;
    double mass = 0;  // evidence summed over the cells
};

void include(GridComponent& part, int hx, int hy, bool first) {
    if (first) {
        part.minX = part.maxX = hx;
        part.minY = part.maxY = hy;
    }
    part.minX = std::min(part.minX, hx);
    part.maxX = std::max(part.maxX, hx);
    part.minY = std::min(part.minY, hy);
    part.maxY = std::max(part.maxY, hy);
}

// The connected parts of `edges`, merged over small gaps.
std::vector<Candidate> connectedParts(const LogoSearch& search, const BinaryGrid& edges, const EvidenceMap& map) {
    std::vector<int> labels;
    const std::vector<GridComponent> parts = labelComponents(dilateGrid(edges, kSearch.mergeRadius), labels);
    std::vector<Candidate> candidates(parts.size());
    for (size_t i = 0; i < edges.cells.size(); ++i) {
        if (!edges.cells[i]) continue;
        Candidate& candidate = candidates[static_cast<size_t>(labels[i] - 1)];
        include(candidate.part, static_cast<int>(i % static_cast<size_t>(search.hw)),
                static_cast<int>(i / static_cast<size_t>(search.hw)), candidate.cells.empty());
        candidate.cells.push_back(i);
        candidate.mass += map.score[i];
    }
    for (Candidate& candidate : candidates) candidate.part.cellCount = static_cast<int>(candidate.cells.size());
    return candidates;
}

double meanScore(const Candidate& candidate) {
    return candidate.mass / static_cast<double>(std::max<size_t>(candidate.cells.size(), 1));
}

// The connected piece of `cells` with the most evidence; `none` when there is none.
Candidate strongestPiece(const LogoSearch& search, const BinaryGrid& cells, const EvidenceMap& map,
                         const Candidate& none) {
    std::vector<Candidate> pieces = connectedParts(search, cells, map);
    if (pieces.empty()) return none;
    return *std::max_element(pieces.begin(), pieces.end(),
                             [](const Candidate& a, const Candidate& b) { return a.mass < b.mass; });
}

// The part without its weak cells: the pieces left, strongest first (the
// part itself when none is).
std::vector<Candidate> strongCore(const LogoSearch& search, const Candidate& candidate, const EvidenceMap& map) {
    const double least = kSearch.shareOfLogo * meanScore(candidate);
    BinaryGrid core = makeGrid(search.hw, search.hh);
    for (size_t cell : candidate.cells) core.cells[cell] = map.score[cell] >= least ? 1 : 0;
    std::vector<Candidate> pieces = connectedParts(search, core, map);
    if (pieces.empty()) return {candidate};
    std::sort(pieces.begin(), pieces.end(), [](const Candidate& a, const Candidate& b) { return a.mass > b.mass; });
    return pieces;
}

bool logoLike(const LogoSearch& search, const Candidate& candidate) {
    return candidate.part.cellCount >= minimumEdgeCells(search) && fitsLogoLimits(search, candidate.part) &&
           denseEnough(candidate.part);
}

// A part too large or too sparse for a logo may be a logo that touches
// weaker evidence of the picture around it (a scrolling pattern whose
// average is not flat, beside a faint logo): at a raised level the logo's
// own, stronger cells come apart from it. Each piece is judged again.
void logoLikePieces(const LogoSearch& search, const Candidate& part, const EvidenceMap& map, double level,
                    int raises, std::vector<Candidate>& kept) {
    if (part.part.cellCount < minimumEdgeCells(search)) return;
    std::vector<Candidate> core = strongCore(search, part, map);
    if (logoLike(search, core.front())) {
        // The other strong pieces stay too: weak picture evidence may join a
        // logo's words (or a logo and its neighbour) into one part, and each
        // word is as much a logo as the strongest.
        for (Candidate& piece : core)
            if (logoLike(search, piece)) kept.push_back(std::move(piece));
        return;
    }
    if (raises == 0) return;
    const double raised = kSearch.raiseFactor * level;
    BinaryGrid stronger = makeGrid(search.hw, search.hh);
    for (size_t cell : part.cells) stronger.cells[cell] = map.score[cell] >= raised ? 1 : 0;
    for (const Candidate& piece : connectedParts(search, stronger, map))
        logoLikePieces(search, piece, map, raised, raises - 1, kept);
}

std::vector<Candidate> findCandidates(const LogoSearch& search, const BinaryGrid& edges, const EvidenceMap& map,
                                      double least) {
    std::vector<Candidate> kept;
    for (const Candidate& part : connectedParts(search, edges, map)) {
        logoLikePieces(search, part, map, least, kSearch.raises, kept);
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.mass > b.mass; });
    return kept;
}

// The share of the frames showing a logo (`presence`) in which a cell shows
// the edge of its strongest gradient, with its sign.
double steadiness(const LogoSearch& search, const EvidenceMap& map, size_t cell, const std::vector<uint8_t>& presence) {
    const int strongest = std::abs(map.strongest[cell]) - 1;
    const uint8_t along = static_cast<uint8_t>(1u << ((strongest % 2) * 2 + (map.strongest[cell] > 0 ? 0 : 1)));
    int frames = 0, shown = 0;
    for (size_t f = 0; f < presence.size(); ++f) {
        if (!presence[f] || search.frameRead[f] < 0) continue;
        ++frames;
        shown += (edgeBitsAt(search, static_cast<size_t>(search.frameRead[f]), cell) & along) ? 1 : 0;
    }
    return frames > 0 ? static_cast<double>(shown) / frames : 0.0;
}

// The median over `cells` of their steadiness over the frames of `presence`.
double medianSteadiness(const LogoSearch& search, const EvidenceMap& map, const std::vector<size_t>& cells,
                        const std::vector<uint8_t>& presence) {
    std::vector<double> shares;
    for (size_t cell : cells) shares.push_back(steadiness(search, map, cell, presence));
    if (shares.empty()) return 0;
    auto middle = shares.begin() + static_cast<ptrdiff_t>(shares.size() / 2);
    std::nth_element(shares.begin(), middle, shares.end());
    return *middle;
}

// The least steadiness of the logo's cells: a share of its median cell's.
double leastSteadiness(const LogoSearch& search, const EvidenceMap& map, const Candidate& candidate,
                       const std::vector<uint8_t>& presence) {
    return kSearch.steadyShare * medianSteadiness(search, map, candidate.cells, presence);
}

// The candidate without the cells that show in few of its frames: its
// strongest connected piece.
Candidate steadyPart(const LogoSearch& search, const Candidate& candidate, const EvidenceMap& map,
                     const std::vector<uint8_t>& presence, double least) {
    BinaryGrid steady = makeGrid(search.hw, search.hh);
    for (size_t cell : candidate.cells) steady.cells[cell] = steadiness(search, map, cell, presence) >= least ? 1 : 0;
    return strongestPiece(search, steady, map, Candidate{});
}

// The box grown over weaker evidence that continues the logo's pattern: a
// word whose last letters lie over passages where they rarely show ("24" of
// "NEWS 24") is held whole, not cut through. Growth follows the weak cells,
// by at most half the box each way: `cut` tells that the pattern went on.
struct GrownBox {
    GridComponent box;
    bool cut = false;
};

GrownBox grownBox(const LogoSearch& search, const Candidate& candidate, const BinaryGrid& weak,
                  const EvidenceMap& map, const std::vector<uint8_t>& presence, double steady) {
    const double least = kSearch.shareOfLogo * meanScore(candidate);
    const GridComponent& start = candidate.part;
    const int growX = std::max(4, (start.maxX - start.minX + 1) / 2);
    const int growY = std::max(4, (start.maxY - start.minY + 1) / 2);
    GrownBox grown{start, false};
    std::vector<uint8_t> taken(weak.cells.size(), 0);
    std::vector<size_t> frontier = candidate.cells;
    for (size_t cell : frontier) taken[cell] = 1;
    while (!frontier.empty()) {
        const size_t cell = frontier.back();
        frontier.pop_back();
        const int cx = static_cast<int>(cell % static_cast<size_t>(search.hw));
        const int cy = static_cast<int>(cell / static_cast<size_t>(search.hw));
        for (int dy = -kSearch.growthReach; dy <= kSearch.growthReach; ++dy) {
            for (int dx = -kSearch.growthReach; dx <= kSearch.growthReach; ++dx) {
                const int hx = cx + dx, hy = cy + dy;
                if (hx < 0 || hy < 0 || hx >= search.hw || hy >= search.hh) continue;
                const size_t next = cellIndex(search, hx, hy);
                if (taken[next] || !weak.cells[next] || map.score[next] < least) continue;
                taken[next] = 1;
                if (steadiness(search, map, next, presence) < steady) continue;
                if (hx < start.minX - growX || hx > start.maxX + growX || hy < start.minY - growY ||
                    hy > start.maxY + growY) {
                    grown.cut = true;
                    continue;
                }
                GridComponent wider = grown.box;
                include(wider, hx, hy, false);
                if (!fitsLogoLimits(search, wider)) {
                    grown.cut = true;
                    continue;
                }
                grown.box = wider;
                frontier.push_back(next);
            }
        }
    }
    return grown;
}

std::vector<LogoEdge> edgesOf(const LogoSearch& search, const Candidate& candidate, const EvidenceMap& map) {
    std::vector<LogoEdge> edges;
    for (size_t cell : candidate.cells) {
        const int strongest = std::abs(map.strongest[cell]) - 1;
        LogoEdge edge;
        edge.hx = static_cast<int>(cell % static_cast<size_t>(search.hw));
        edge.hy = static_cast<int>(cell / static_cast<size_t>(search.hw));
        edge.channel = strongest / 2;
        edge.axis = strongest % 2;
        edge.sign = map.strongest[cell] > 0 ? 1 : -1;
        edges.push_back(edge);
    }
    return edges;
}

// The share of `edges`, moved by (dx, dy) cells, that frame `read` shows;
// -1 when too few of the moved cells are searched to tell.
double shareShown(const LogoSearch& search, size_t read, const std::vector<LogoEdge>& edges, int dx, int dy) {
    size_t inside = 0, shown = 0;
    for (const LogoEdge& edge : edges) {
        const int hx = edge.hx + dx, hy = edge.hy + dy;
        if (hx < 0 || hy < 0 || hx >= search.hw || hy >= search.hh) continue;
        const size_t cell = cellIndex(search, hx, hy);
        if (search.bandIndex[cell] < 0) continue;
        ++inside;
        shown += (edgeBitsAt(search, read, cell) & edgeBit(edge)) ? 1 : 0;
    }
    if (inside * 5 < edges.size() * 4) return -1;
    return static_cast<double>(shown) / static_cast<double>(inside);
}

// A frame's verdict on a logo: it shows, it does not, or the picture there
// cannot tell.
constexpr uint8_t kAbsent = 0, kShowing = 1, kUndecided = 2;

// A logo comes and goes for stretches of frames: each verdict is the
// majority of the nine decided frames read around it, which drops short
// runs of frames whose picture happened to have edges where the logo's are
// and keeps the edges of a stretch where they are.
std::vector<uint8_t> withoutBlips(const LogoSearch& search, const std::vector<uint8_t>& verdicts) {
    const size_t reach = static_cast<size_t>(kSearch.blipReach);
    std::vector<size_t> decided;  // the frames read with a verdict, the others left out
    for (size_t f = 0; f < verdicts.size(); ++f)
        if (search.frameRead[f] >= 0 && verdicts[f] != kUndecided) decided.push_back(f);
    std::vector<uint8_t> smooth = verdicts;
    for (size_t i = 0; i < decided.size(); ++i) {
        int votes = 0, voters = 0;
        for (size_t j = i >= reach ? i - reach : 0; j <= std::min(decided.size() - 1, i + reach); ++j) {
            ++voters;
            votes += verdicts[decided[j]];
        }
        if (2 * votes != voters) smooth[decided[i]] = 2 * votes > voters ? kShowing : kAbsent;
    }
    return smooth;
}

// Frames that cannot tell take the verdict of the frames around them when
// those agree that the logo shows (a run inside a segment, or one reaching
// the clip's edge from a frame showing it); next to a frame without it they
// count as without it.
std::vector<uint8_t> undecidedFilled(const std::vector<uint8_t>& verdicts) {
    std::vector<uint8_t> presence(verdicts.size(), 0);
    size_t f = 0;
    int before = -1;  // the verdict before the current run; -1 at the clip's start
    while (f < verdicts.size()) {
        if (verdicts[f] != kUndecided) {
            presence[f] = verdicts[f] == kShowing ? 1 : 0;
            before = verdicts[f];
            ++f;
            continue;
        }
        size_t end = f;
        while (end < verdicts.size() && verdicts[end] == kUndecided) ++end;
        const int after = end < verdicts.size() ? verdicts[end] : -1;
        const bool shows = (before == kShowing || after == kShowing) && before != kAbsent && after != kAbsent;
        std::fill(presence.begin() + static_cast<ptrdiff_t>(f), presence.begin() + static_cast<ptrdiff_t>(end),
                  shows ? 1 : 0);
        f = end;
    }
    return presence;
}

// Per frame handed over: 1 when it shows the logo's edges, clearly more of
// them than the same pattern moved next to the logo finds in the picture
// there (a busy picture shows edges of every sign everywhere). A frame
// whose picture shows as many of the logo's edges beside it as on it cannot
// tell (a busy texture hides the logo without taking its place): it takes
// the verdict of the frames around it. Only a frame lacking most of the
// logo's edges tells that the logo is not there.
std::vector<uint8_t> framePresence(const LogoSearch& search, const std::vector<LogoEdge>& edges,
                                   const GridComponent& box) {
    const int width = box.maxX - box.minX + 1 + kSearch.mergeRadius;
    const int height = box.maxY - box.minY + 1 + kSearch.mergeRadius;
    const std::array<std::array<int, 2>, 4> moves = {{{width, 0}, {-width, 0}, {0, height}, {0, -height}}};
    std::vector<uint8_t> verdicts(search.frameRead.size(), kUndecided);
    for (size_t f = 0; f < verdicts.size(); ++f) {
        if (search.frameRead[f] < 0) continue;
        const size_t read = static_cast<size_t>(search.frameRead[f]);
        const double share = shareShown(search, read, edges, 0, 0);
        double chance = 0;
        for (const auto& move : moves) chance = std::max(chance, shareShown(search, read, edges, move[0], move[1]));
        if (share >= search.settings.presentShare && share >= chance + kSearch.aboveChance)
            verdicts[f] = kShowing;
        else if (share >= search.settings.presentShare)
            verdicts[f] = kUndecided;
        else
            verdicts[f] = kAbsent;
    }
    return undecidedFilled(withoutBlips(search, verdicts));
}

// A logo has edges across and down (letters, a rim); a lone straight edge
// of the picture has them one way only.
bool bothDirections(const std::vector<LogoEdge>& edges) {
    const auto across = std::count_if(edges.begin(), edges.end(), [](const LogoEdge& edge) { return edge.axis == 0; });
    const double share = static_cast<double>(across) / static_cast<double>(std::max<size_t>(edges.size(), 1));
    return share >= kSearch.leastAcross && share <= 1.0 - kSearch.leastAcross;
}

// Scenes in which most of the frames show the logo.
int scenesShowing(const LogoSearch& search, const std::vector<uint8_t>& presence) {
    std::vector<int> shown(static_cast<size_t>(search.scenes), 0), frames(static_cast<size_t>(search.scenes), 0);
    for (size_t f = 0; f < presence.size(); ++f) {
        if (search.frameScene[f] < 0) continue;
        const size_t scene = static_cast<size_t>(search.frameScene[f]);
        ++frames[scene];
        shown[scene] += presence[f];
    }
    int count = 0;
    for (size_t s = 0; s < shown.size(); ++s) count += frames[s] > 0 && 2 * shown[s] >= frames[s] ? 1 : 0;
    return count;
}

int framesShowing(const std::vector<uint8_t>& presence) {
    return static_cast<int>(std::count(presence.begin(), presence.end(), uint8_t{1}));
}

// The same design at two places: most edges of the smaller one have their
// like in the other, all moved by one displacement (the most common one
// between edges of the same direction and sign).
bool sameDesign(const FoundLogo& a, const FoundLogo& b) {
    const FoundLogo& few = a.edges.size() <= b.edges.size() ? a : b;
    const FoundLogo& many = a.edges.size() <= b.edges.size() ? b : a;
    // The channel whose gradient is strongest depends on the picture behind
    // a logo's rim: direction and sign are the design's.
    auto alike = [](const LogoEdge& one, const LogoEdge& other) {
        return one.axis == other.axis && one.sign == other.sign;
    };
    std::vector<std::pair<int, int>> moves;
    for (const LogoEdge& edge : few.edges)
        for (const LogoEdge& other : many.edges)
            if (alike(edge, other)) moves.emplace_back(other.hx - edge.hx, other.hy - edge.hy);
    if (moves.empty()) return false;
    std::sort(moves.begin(), moves.end());
    std::pair<int, int> common = moves.front();
    size_t longest = 0;
    for (size_t i = 0; i < moves.size();) {
        size_t j = i;
        while (j < moves.size() && moves[j] == moves[i]) ++j;
        if (j - i > longest) {
            longest = j - i;
            common = moves[i];
        }
        i = j;
    }
    size_t matched = 0;
    for (const LogoEdge& edge : few.edges) {
        bool found = false;
        for (const LogoEdge& other : many.edges)
            found = found || (alike(edge, other) && std::abs(other.hx - edge.hx - common.first) <= 1 &&
                              std::abs(other.hy - edge.hy - common.second) <= 1);
        matched += found ? 1 : 0;
    }
    return 2 * matched >= few.edges.size();
}

int framesShowingBoth(const FoundLogo& a, const FoundLogo& b) {
    int both = 0;
    for (size_t f = 0; f < a.presence.size(); ++f) both += a.presence[f] && b.presence[f] ? 1 : 0;
    return both;
}

std::string place(const PixelRect& box) { return std::to_string(box.x) + "," + std::to_string(box.y); }

// Positive evidence that the logo moves: the same design at two places, each
// showing where the other does not.
bool findMove(const std::vector<FoundLogo>& logos, std::string& reason) {
    for (size_t i = 0; i < logos.size(); ++i) {
        for (size_t j = i + 1; j < logos.size(); ++j) {
            const int first = framesShowing(logos[i].presence), second = framesShowing(logos[j].presence);
            if (first == 0 || second == 0) continue;
            if (framesShowingBoth(logos[i], logos[j]) * 5 > std::min(first, second)) continue;
            if (!sameDesign(logos[i], logos[j])) continue;
            reason = "the logo changes over the clip (moving or replaced): it shows at " + place(logos[i].box) +
                     " in " + std::to_string(first) + " of " + std::to_string(logos[i].presence.size()) +
                     " frames and at " + place(logos[j].box) + " in " + std::to_string(second);
            return true;
        }
    }
    return false;
}

// Positive evidence that the logo is replaced at its place by another
// design: the frames showing it split into two kinds, one showing the edges
// that the clearest frame shows and not the others, one the other way round.
bool findReplacement(const LogoSearch& search, const FoundLogo& logo, std::string& reason) {
    size_t clearest = 0;
    double clearestShare = -1;
    for (size_t f = 0; f < logo.presence.size(); ++f) {
        if (!logo.presence[f]) continue;
        const double share = shareShown(search, static_cast<size_t>(search.frameRead[f]), logo.edges, 0, 0);
        if (share > clearestShare) {
            clearestShare = share;
            clearest = f;
        }
    }
    if (clearestShare < 0) return false;
    const size_t clearestRead = static_cast<size_t>(search.frameRead[clearest]);
    std::vector<LogoEdge> first, second;
    for (const LogoEdge& edge : logo.edges)
        ((edgeBitsAt(search, clearestRead, cellIndex(search, edge.hx, edge.hy)) & edgeBit(edge)) ? first : second)
            .push_back(edge);
    if (second.size() * 10 < logo.edges.size() * 3) return false;
    int one = 0, other = 0;
    for (size_t f = 0; f < logo.presence.size(); ++f) {
        if (!logo.presence[f]) continue;
        const size_t read = static_cast<size_t>(search.frameRead[f]);
        const double a = shareShown(search, read, first, 0, 0), b = shareShown(search, read, second, 0, 0);
        one += a >= kSearch.replacedShows && b <= kSearch.replacedLacks ? 1 : 0;
        other += b >= kSearch.replacedShows && a <= kSearch.replacedLacks ? 1 : 0;
    }
    const int showing = framesShowing(logo.presence);
    if (other < kSearch.replacedShare * showing || one < kSearch.replacedShare * showing) return false;
    reason = "the logo changes over the clip (animated or replaced): at " + place(logo.box) + " one pattern shows in " +
             std::to_string(one) + " frames and another in " + std::to_string(other);
    return true;
}

// Cells between two spans of cells on one axis; 0 when they overlap or touch.
int spanGap(int firstA, int lastA, int firstB, int lastB) {
    return std::max(0, std::max(firstA, firstB) - std::min(lastA, lastB) - 1);
}

// A logo found before its box is grown: the steady part it is made of, its
// edges and presence, and the least steadiness of a cell that joins it.
struct FoundPart {
    Candidate candidate;
    FoundLogo logo;
    double steady = 0;
};

// Two parts side by side on one line: rows shared, a gap no wider than a space
// between words of their height. Or one above the other (a name under an
// emblem, a second line of text): columns shared, a gap no taller than the
// taller part.
bool besideOrUnder(const GridComponent& a, const GridComponent& b) {
    const int heightA = a.maxY - a.minY + 1, heightB = b.maxY - b.minY + 1;
    const int widthA = a.maxX - a.minX + 1, widthB = b.maxX - b.minX + 1;
    const int rowsShared = std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY) + 1;
    const int columnsShared = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX) + 1;
    const int tallest = std::max(heightA, heightB);
    if (rowsShared >= kSearch.lineOverlap * std::min(heightA, heightB))
        return spanGap(a.minX, a.maxX, b.minX, b.maxX) <= kSearch.wordGap * tallest;
    if (columnsShared >= kSearch.lineOverlap * std::min(widthA, widthB))
        return spanGap(a.minY, a.maxY, b.minY, b.maxY) <= kSearch.wordGap * tallest;
    return false;
}

// Two logos that come and go together.
bool showTogether(const FoundLogo& a, const FoundLogo& b) {
    int either = 0, both = 0;
    for (size_t f = 0; f < a.presence.size() && f < b.presence.size(); ++f) {
        either += a.presence[f] || b.presence[f] ? 1 : 0;
        both += a.presence[f] && b.presence[f] ? 1 : 0;
    }
    return either > 0 && both >= kSearch.samePresence * either;
}

FoundPart joinedParts(const LogoSearch& search, const EvidenceMap& map, const FoundPart& a, const FoundPart& b) {
    FoundPart joined;
    Candidate& both = joined.candidate;
    both = a.candidate;
    both.cells.insert(both.cells.end(), b.candidate.cells.begin(), b.candidate.cells.end());
    include(both.part, b.candidate.part.minX, b.candidate.part.minY, false);
    include(both.part, b.candidate.part.maxX, b.candidate.part.maxY, false);
    both.part.cellCount += b.candidate.part.cellCount;
    both.mass += b.candidate.mass;
    joined.logo.edges = edgesOf(search, both, map);
    joined.logo.presence = framePresence(search, joined.logo.edges, both.part);
    joined.logo.strength = both.mass;
    joined.steady = std::min(a.steady, b.steady);
    return joined;
}

// The words of a line or two of text (or a logo's emblem and its name) found as
// parts of their own are one logo: a rectangle holding one word of two
// would leave the other in the picture. Joined while any two qualify;
// strongest first again afterwards.
void joinPartsOfOneLogo(const LogoSearch& search, const EvidenceMap& map, std::vector<FoundPart>& parts) {
    for (bool joinedAny = true; joinedAny;) {
        joinedAny = false;
        for (size_t i = 0; i < parts.size() && !joinedAny; ++i) {
            for (size_t j = i + 1; j < parts.size() && !joinedAny; ++j) {
                if (!besideOrUnder(parts[i].candidate.part, parts[j].candidate.part) ||
                    !showTogether(parts[i].logo, parts[j].logo))
                    continue;
                FoundPart joined = joinedParts(search, map, parts[i], parts[j]);
                if (!fitsLogoLimits(search, joined.candidate.part)) continue;
                parts[i] = std::move(joined);
                parts.erase(parts.begin() + static_cast<ptrdiff_t>(j));
                joinedAny = true;
            }
        }
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const FoundPart& a, const FoundPart& b) { return a.logo.strength > b.logo.strength; });
}

// Scenes in which the median of `cells` shows its edge in at least `least` of
// the scene's frames that show the logo.
int scenesWithSteadyCells(const LogoSearch& search, const EvidenceMap& map, const std::vector<size_t>& cells,
                          const std::vector<uint8_t>& presence, double least) {
    int count = 0;
    for (int scene = 0; scene < search.scenes; ++scene) {
        std::vector<uint8_t> inScene = presence;
        for (size_t f = 0; f < inScene.size(); ++f)
            if (search.frameScene[f] != scene) inScene[f] = 0;
        if (framesShowing(inScene) > 0 && medianSteadiness(search, map, cells, inScene) >= least) ++count;
    }
    return count;
}

// A piece of weak evidence apart from a found logo, reported when it may be
// part of the logo but is not joined to it.
struct NearPiece {
    GridComponent part;
    bool joined = false;
};

// Weak evidence apart from a logo's box, close to it and showing in the
// frames that show the logo, across scenes, as steadily as the logo's own
// cells: the logo's fainter part (a translucent word or a thin underline a
// little apart from a bright emblem). The box takes it in; what is nearly
// as steady, or would make the box larger than a logo, comes back to be
// reported. What held still within one scene only never reaches the weak
// level, and shows in few of the logo's frames besides.
std::vector<NearPiece> fainterParts(const LogoSearch& search, const EvidenceMap& map, const std::vector<Candidate>& pieces,
                                    std::vector<uint8_t>& used, const FoundPart& part, GridComponent& box) {
    std::vector<NearPiece> near;
    const GridComponent start = box;
    const int reachX = static_cast<int>(kSearch.partReach * (start.maxX - start.minX + 1));
    const int reachY = static_cast<int>(kSearch.partReach * (start.maxY - start.minY + 1));
    const int fewestScenes = std::min(2, search.scenes);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Candidate& piece = pieces[i];
        if (used[i] || piece.part.cellCount < kSearch.partCells) continue;
        const int gapX = spanGap(piece.part.minX, piece.part.maxX, start.minX, start.maxX);
        const int gapY = spanGap(piece.part.minY, piece.part.maxY, start.minY, start.maxY);
        // Weak cells closer than that were the box's growth to judge, cell by cell.
        if (gapX > reachX || gapY > reachY || std::max(gapX, gapY) <= kSearch.growthReach) continue;
        const double steady = medianSteadiness(search, map, piece.cells, part.logo.presence);
        if (steady < kSearch.partNoteShare * part.steady) continue;
        if (scenesWithSteadyCells(search, map, piece.cells, part.logo.presence,
                                  kSearch.partNoteShare * part.steady) < fewestScenes)
            continue;
        used[i] = 1;
        GridComponent wider = box;
        include(wider, piece.part.minX, piece.part.minY, false);
        include(wider, piece.part.maxX, piece.part.maxY, false);
        const bool joins = steady >= part.steady && fitsLogoLimits(search, wider);
        if (joins) box = wider;
        near.push_back(NearPiece{piece.part, joins});
    }
    return near;
}

// The weak cells outside every found logo's box, in connected pieces.
std::vector<Candidate> piecesOutside(const LogoSearch& search, const BinaryGrid& weak, const EvidenceMap& map,
                                     const std::vector<GridComponent>& boxes) {
    BinaryGrid outside = weak;
    for (const GridComponent& box : boxes)
        for (int hy = box.minY; hy <= box.maxY; ++hy)
            for (int hx = box.minX; hx <= box.maxX; ++hx) outside.at(hx, hy) = 0;
    return connectedParts(search, outside, map);
}

SearchOutcome refuse(const LogoSearch& search, SearchFailure failure, std::string reason) {
    SearchOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    outcome.framesRead = search.framesRead;
    outcome.scenes = search.scenes;
    outcome.frameNumbers = search.frameNumbers;
    return outcome;
}

PixelRect frameBox(const GridComponent& part) {
    return PixelRect{2 * part.minX, 2 * part.minY, 2 * (part.maxX - part.minX + 1), 2 * (part.maxY - part.minY + 1)};
}

}  // namespace

LogoSearch beginLogoSearch(int frameWidth, int frameHeight, const SearchSettings& settings) {
    LogoSearch search;
    search.frameWidth = frameWidth;
    search.frameHeight = frameHeight;
    search.hw = std::max(frameWidth / 2, 0);
    search.hh = std::max(frameHeight / 2, 0);
    search.settings = settings;
    search.settings.sceneCap = std::max(settings.sceneCap, 1);
    search.settings.mostLogos = std::clamp(settings.mostLogos, 1, 16);
    const size_t cells = cellCount(search);
    search.bandIndex.assign(cells, -1);
    const int bandX = search.hw / 4;
    const int bandY = search.hh / 4;
    const PixelRect& within = search.settings.within;
    const bool inRectangle = within.width > 0 && within.height > 0;
    for (int hy = 1; hy + 1 < search.hh; ++hy) {
        const bool wholeRow = hy < bandY || hy >= search.hh - bandY;
        // Whole rows in the top and bottom bands, the left and right bands elsewhere.
        int ranges[2][2] = {{1, wholeRow ? search.hw - 1 : bandX},
                            {wholeRow ? search.hw - 1 : search.hw - bandX, search.hw - 1}};
        if (inRectangle) {
            // The rectangle and as much again all round: the logo's edges
            // moved beside it tell how many the picture there shows by chance.
            const bool rowInside = 2 * hy >= within.y - within.height && 2 * hy < within.y + 2 * within.height;
            ranges[0][0] = std::max(1, (within.x - within.width) / 2);
            ranges[0][1] = rowInside ? std::min(search.hw - 1, (within.x + 2 * within.width) / 2) : 0;
            ranges[1][0] = ranges[1][1] = 0;
        }
        for (const auto& range : ranges) {
            if (range[1] <= range[0]) continue;
            search.spans.push_back(LogoSearch::Span{hy, range[0], range[1], search.bandCells});
            for (int hx = range[0]; hx < range[1]; ++hx)
                search.bandIndex[cellIndex(search, hx, hy)] = static_cast<int32_t>(search.bandCells++);
        }
    }
    search.sceneSums.assign(cells * kGradients, 0);
    search.evidence.assign(cells * kGradients, 0.0f);
    search.rowBits.assign(static_cast<size_t>(search.hw), 0);
    search.rowPeak.assign(static_cast<size_t>(search.hh), 0);
    search.columnPeak.assign(static_cast<size_t>(search.hw), 0);
    return search;
}

void addSearchFrame(LogoSearch& search, const FrameView& frame) {
    search.frameNumbers.push_back(frame.number);
    search.frameScene.push_back(-1);
    search.frameRead.push_back(-1);
    if (search.hw < 3 || search.hh < 3) return;
    if (!viewCovers(frame, PixelRect{0, 0, search.frameWidth, search.frameHeight})) return;
    halfResolutionPlanes(frame, search.hw, search.hh, search.plane);
    if (search.sceneKey.empty()) {
        takeSceneKey(search);
    } else if (changeFromKey(search) > search.settings.sceneChange) {
        closeScene(search);
        takeSceneKey(search);
    }
    const size_t cells = cellCount(search);
    const int hw = search.hw;
    const int level = search.settings.edgeLevel;
    search.edgeBits.resize(search.edgeBits.size() + bitsPerFrame(search), 0);
    uint8_t* frameBits = search.edgeBits.data() + static_cast<size_t>(search.framesRead) * bitsPerFrame(search);
    for (const LogoSearch::Span& span : search.spans) {
        const size_t row = cellIndex(search, 0, span.row);
        uint8_t* bits = search.rowBits.data();
        std::fill(bits + span.begin, bits + span.end, uint8_t{0});
        for (int ch = 0; ch < 3; ++ch) {
            const uint8_t* plane = search.plane.data() + static_cast<size_t>(ch) * cells + row;
            int32_t* xSums = search.sceneSums.data() + static_cast<size_t>(2 * ch) * cells + row;
            int32_t* ySums = xSums + cells;
            addRowGradients(plane, plane - hw, plane + hw, xSums, ySums, bits, span.begin, span.end, level);
        }
        for (int hx = span.begin; hx < span.end; ++hx) {
            const size_t at = span.first + static_cast<size_t>(hx - span.begin);
            frameBits[at / 2] = static_cast<uint8_t>(frameBits[at / 2] | (bits[hx] << ((at & 1) * 4)));
        }
    }
    // Bars are found from a sparse look at every row and column.
    for (int hy = 0; hy < search.hh; ++hy) {
        const size_t row = cellIndex(search, 0, hy);
        auto brightest = [&](int hx) {
            const size_t at = row + static_cast<size_t>(hx);
            return std::max(search.plane[at], std::max(search.plane[cells + at], search.plane[2 * cells + at]));
        };
        uint8_t peak = search.rowPeak[static_cast<size_t>(hy)];
        for (int hx = 0; hx < hw; hx += 4) peak = std::max(peak, brightest(hx));
        search.rowPeak[static_cast<size_t>(hy)] = peak;
        if ((hy & 3) == 0)
            for (int hx = 0; hx < hw; ++hx)
                search.columnPeak[static_cast<size_t>(hx)] = std::max(search.columnPeak[static_cast<size_t>(hx)], brightest(hx));
    }
    search.frameScene.back() = search.scenes;
    search.frameRead.back() = search.framesRead;
    ++search.framesRead;
    ++search.sceneFrames;
}

SearchOutcome finishLogoSearch(LogoSearch& search) {
    closeScene(search);
    if (search.framesRead < search.settings.minimumFrames)
        return refuse(search, SearchFailure::TooFewFrames,
                      "the clip is too short: " + std::to_string(search.framesRead) + " frames sampled, at least " +
                          std::to_string(search.settings.minimumFrames) + " needed");
    const ActiveArea picture = findActiveArea(search);
    ActiveArea area = awayFromBars(search, picture);
    const PixelRect& within = search.settings.within;
    if (within.width > 0 && within.height > 0)
        area = ActiveArea{std::max(within.x / 2 - 1, 0), std::min((within.x + within.width) / 2, search.hw - 1),
                          std::max(within.y / 2 - 1, 0), std::min((within.y + within.height) / 2, search.hh - 1)};
    const EvidenceMap map = evidenceMap(search);
    // With a few scenes, what held still through one of them counts for a
    // logo as much as a logo does: only a logo of a clip with several scenes
    // has to show in more than one.
    const bool fewScenes = search.scenes < search.settings.fewestScenes;
    const double floor = fewScenes ? search.settings.fewScenesScore
                                   : std::max(search.settings.logoScore,
                                              search.settings.sceneNoise * search.settings.sceneCap /
                                                  std::sqrt(static_cast<double>(search.scenes)));
    // Noisy pictures (grain, codec noise over short scenes) leave evidence
    // everywhere; the typical cell's tells how much: a logo stands well above it.
    const double least = std::max(floor, kSearch.aboveTypical * typicalScore(search, map, area));
    BinaryGrid strong = thresholded(search, map, area, least);
    BinaryGrid weak = thresholded(search, map, area, kSearch.growthShare * least);
    if (fewScenes) {
        keepSteadyEdges(search, map, strong);
        keepSteadyEdges(search, map, weak);
    }
    dropLongLines(search, strong, map, 2 * least);
    dropLongLines(search, weak, map, 2 * least);
    dropLoneCells(search, weak);
    std::vector<FoundPart> parts;
    for (const Candidate& found : findCandidates(search, strong, map, least)) {
        FoundPart part;
        FoundLogo& logo = part.logo;
        logo.edges = edgesOf(search, found, map);
        logo.presence = framePresence(search, logo.edges, found.part);
        part.steady = leastSteadiness(search, map, found, logo.presence);
        part.candidate = steadyPart(search, found, map, logo.presence, part.steady);
        const Candidate& candidate = part.candidate;
        if (candidate.part.cellCount < minimumEdgeCells(search)) continue;
        if (candidate.cells.size() != found.cells.size()) {
            logo.edges = edgesOf(search, candidate, map);
            logo.presence = framePresence(search, logo.edges, candidate.part);
        }
        logo.strength = candidate.mass;
        if (!bothDirections(logo.edges) || framesShowing(logo.presence) == 0) continue;
        if (!fewScenes && scenesShowing(search, logo.presence) < 2) continue;
        parts.push_back(std::move(part));
    }
    joinPartsOfOneLogo(search, map, parts);
    std::vector<GrownBox> grown;
    std::vector<GridComponent> boxes;
    for (const FoundPart& part : parts) {
        grown.push_back(grownBox(search, part.candidate, weak, map, part.logo.presence, part.steady));
        boxes.push_back(grown.back().box);
    }
    const std::vector<Candidate> pieces = piecesOutside(search, weak, map, boxes);
    std::vector<uint8_t> used(pieces.size(), 0);
    std::vector<FoundLogo> logos;
    for (size_t i = 0; i < parts.size(); ++i) {
        FoundLogo& logo = parts[i].logo;
        GridComponent box = grown[i].box;
        for (const NearPiece& piece : fainterParts(search, map, pieces, used, parts[i], box))
            if (!piece.joined) logo.leftOut.push_back(frameBox(piece.part));
        logo.box = frameBox(box);
        logo.cut = grown[i].cut;
        logos.push_back(std::move(logo));
    }

    std::string reason;
    if (findMove(logos, reason)) return refuse(search, SearchFailure::LogoChanges, reason);
    if (logos.size() > static_cast<size_t>(search.settings.mostLogos))
        logos.resize(static_cast<size_t>(search.settings.mostLogos));
    for (const FoundLogo& logo : logos)
        if (findReplacement(search, logo, reason)) return refuse(search, SearchFailure::LogoChanges, reason);
    const std::string noLogo = "no static logo found in " + std::to_string(search.framesRead) + " frames";
    if (logos.empty()) return refuse(search, SearchFailure::NoStaticLogo, noLogo);
    // One shot and nothing else: whatever holds still in it (a test pattern's
    // bars, a still picture) looks as much like a logo as a logo does, and
    // with no other picture behind it no opacity can be measured either. A
    // rectangle the user gives is rebuilt as it stands.
    const bool searchedWithin = within.width > 0 && within.height > 0;
    if (search.scenes == 1 && !searchedWithin)
        return refuse(search, SearchFailure::NoStaticLogo,
                      noLogo + ": they hold one scene, in which nothing tells a logo from the picture that holds "
                               "still, nor can its opacity be measured; give --rect X,Y,W,H to rebuild the logo's "
                               "rectangle");

    SearchOutcome outcome;
    outcome.framesRead = search.framesRead;
    outcome.scenes = search.scenes;
    outcome.frameNumbers = search.frameNumbers;
    outcome.picture = PixelRect{2 * picture.firstX, 2 * picture.firstY, 2 * (picture.lastX - picture.firstX + 1),
                                2 * (picture.lastY - picture.firstY + 1)};
    if (picture.lastX == search.hw - 1) outcome.picture.width = search.frameWidth - outcome.picture.x;
    if (picture.lastY == search.hh - 1) outcome.picture.height = search.frameHeight - outcome.picture.y;
    if (fewScenes)
        outcome.notes.push_back("the clip holds " + std::to_string(search.scenes) +
                                (search.scenes == 1 ? " scene" : " scenes") +
                                ": nothing tells a logo from the picture that holds still there; the rectangle is the "
                                "most logo-like still pattern (give --rect to choose another)");
    for (const FoundLogo& logo : logos)
        if (logo.cut)
            outcome.notes.push_back("a faint pattern continues past the edges of the logo found at " + place(logo.box) +
                                    " (" + std::to_string(logo.box.width) + "x" + std::to_string(logo.box.height) +
                                    "): check that the rectangle holds the whole logo, or give --rect");
    outcome.box = logos.front().box;
    outcome.edges = logos.front().edges;
    outcome.framesShowingLogo = framesShowing(logos.front().presence);
    outcome.logos = std::move(logos);
    return outcome;
}

}  // namespace vanisk::extract
