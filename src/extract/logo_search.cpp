#include "extract/logo_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "extract/half_resolution.h"
#include "extract/pixel_grid.h"

namespace vanisk::extract {

namespace {

// Rows and columns of letterbox and pillarbox bars never get brighter than this.
constexpr int kBarLevel = 24;
// Edges this close to a bar (in cells) are the bar's own border.
constexpr int kBarClearance = 3;
// Cells of the edge map merged into one logo: letters of a word, parts of an emblem.
constexpr int kMergeRadius = 3;

size_t cellIndex(const LogoSearch& search, int hx, int hy) {
    return static_cast<size_t>(hy) * static_cast<size_t>(search.hw) + static_cast<size_t>(hx);
}

bool testBit(const std::vector<uint64_t>& bits, size_t index) { return (bits[index >> 6] >> (index & 63)) & 1u; }

// Counters per cell: three channels of x+, x-, y+, y-.
constexpr size_t kCounters = 12;

void closeGroup(LogoSearch& search, size_t slot) {
    const int n = search.framesInGroup[slot];
    std::vector<uint8_t>& counts = search.groupCounts[slot];
    std::vector<uint64_t> bits((search.inBand.size() + 63) / 64, 0);
    const double persistent = search.settings.persistence * n;
    const double contrary = search.settings.contrary * n;
    auto oneSign = [&](int a, int b) { return (a >= persistent && b <= contrary) || (b >= persistent && a <= contrary); };
    for (size_t i = 0; i < search.inBand.size(); ++i) {
        if (!search.inBand[i]) continue;
        const size_t cells = search.inBand.size();
        auto count = [&](int k) { return static_cast<int>(counts[static_cast<size_t>(k) * cells + i]); };
        bool edge = false;
        for (int k = 0; k < 6; ++k) {
            edge = edge || oneSign(count(2 * k), count(2 * k + 1));
            search.clipSums[i * 6 + k] += count(2 * k) - count(2 * k + 1);
        }
        if (edge) {
            bits[i >> 6] |= uint64_t{1} << (i & 63);
            ++search.edgeGroups[i];
        }
    }
    const int group = static_cast<int>(search.groupEdges.size());
    for (size_t frame : search.pendingFrames[slot]) search.frameGroup[frame] = group;
    search.pendingFrames[slot].clear();
    search.groupEdges.push_back(std::move(bits));
    std::fill(counts.begin(), counts.end(), uint8_t{0});
    search.framesInGroup[slot] = 0;
}

// The picture without letterbox or pillarbox bars, in cells [first, last].
struct ActiveArea {
    int firstX, lastX, firstY, lastY;
};

ActiveArea findActiveArea(const LogoSearch& search) {
    ActiveArea area{0, search.hw - 1, 0, search.hh - 1};
    while (area.firstY < area.lastY && search.rowPeak[area.firstY] <= kBarLevel) ++area.firstY;
    while (area.lastY > area.firstY && search.rowPeak[area.lastY] <= kBarLevel) --area.lastY;
    while (area.firstX < area.lastX && search.columnPeak[area.firstX] <= kBarLevel) ++area.firstX;
    while (area.lastX > area.firstX && search.columnPeak[area.lastX] <= kBarLevel) --area.lastX;
    return area;
}

// Cells this close to a bar hold the bar's own border, not a logo.
ActiveArea awayFromBars(const LogoSearch& search, ActiveArea area) {
    if (area.firstY > 0) area.firstY += kBarClearance;
    if (area.lastY < search.hh - 1) area.lastY -= kBarClearance;
    if (area.firstX > 0) area.firstX += kBarClearance;
    if (area.lastX < search.hw - 1) area.lastX -= kBarClearance;
    return area;
}

bool fitsLogoLimits(const LogoSearch& search, const GridComponent& part) {
    // A logo covers at most a third of the width and of the height: a
    // channel's name in a lower band can be wider than a quarter.
    const int width = 2 * (part.maxX - part.minX + 1);
    const int height = 2 * (part.maxY - part.minY + 1);
    return width <= search.frameWidth / 3 && height <= search.frameHeight / 3;
}

// The edges of a logo grow with the picture's width (they are lines), so
// does the least of them that is still worth a set.
int minimumEdgeCells(const LogoSearch& search) {
    return std::max(10, search.hw / 10);
}

// A logo's edges fill a good share of its box (strokes of letters, the rim
// and parts of an emblem); picture detail that held still for a while is
// scattered: a few cells spread thinly over a large box.
bool denseEnough(const GridComponent& part) {
    constexpr double kLeastFill = 0.12;
    const double box = static_cast<double>(part.maxX - part.minX + 1) * static_cast<double>(part.maxY - part.minY + 1);
    return part.cellCount >= kLeastFill * box;
}

// Parts of a grid's set with their own cells counted (not the merged ones).
struct Candidate {
    GridComponent part;
    std::vector<size_t> cells;
};

std::vector<Candidate> findCandidates(const LogoSearch& search, const BinaryGrid& edges) {
    std::vector<int> labels;
    const std::vector<GridComponent> parts = labelComponents(dilateGrid(edges, kMergeRadius), labels);
    std::vector<Candidate> candidates(parts.size());
    for (size_t i = 0; i < edges.cells.size(); ++i) {
        if (!edges.cells[i]) continue;
        Candidate& candidate = candidates[labels[i] - 1];
        const int hx = static_cast<int>(i % search.hw);
        const int hy = static_cast<int>(i / search.hw);
        if (candidate.cells.empty()) {
            candidate.part.minX = candidate.part.maxX = hx;
            candidate.part.minY = candidate.part.maxY = hy;
        }
        candidate.part.minX = std::min(candidate.part.minX, hx);
        candidate.part.maxX = std::max(candidate.part.maxX, hx);
        candidate.part.minY = std::min(candidate.part.minY, hy);
        candidate.part.maxY = std::max(candidate.part.maxY, hy);
        candidate.cells.push_back(i);
    }
    std::vector<Candidate> kept;
    for (Candidate& candidate : candidates) {
        candidate.part.cellCount = static_cast<int>(candidate.cells.size());
        if (candidate.part.cellCount >= minimumEdgeCells(search) && fitsLogoLimits(search, candidate.part) &&
            denseEnough(candidate.part))
            kept.push_back(std::move(candidate));
    }
    std::sort(kept.begin(), kept.end(),
              [](const Candidate& a, const Candidate& b) { return a.part.cellCount > b.part.cellCount; });
    return kept;
}

// Groups in which a candidate's cells were logo edges, summed over its cells.
int64_t persistentMass(const LogoSearch& search, const Candidate& candidate) {
    int64_t mass = 0;
    for (size_t cell : candidate.cells) mass += search.edgeGroups[cell];
    return mass;
}

// The candidates whose edges held, on average, in clearly more groups than
// the least the edge map lets through: picture detail that held still through a shot or two (a
// slow pan, a scene without motion there) just reaches that least in its
// cells, a logo's edges hold on in all the groups that show it, partial or
// not. The most persistent edge mass comes first.
std::vector<Candidate> persistentCandidates(const LogoSearch& search, std::vector<Candidate> candidates, int needed) {
    // On average a sixteenth of the groups above the least.
    const double least = needed + static_cast<double>(search.groupEdges.size()) / 16.0;
    std::vector<std::pair<int64_t, size_t>> ranked;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int64_t mass = persistentMass(search, candidates[i]);
        const double cells = static_cast<double>(candidates[i].cells.size());
        if (static_cast<double>(mass) >= least * cells) ranked.emplace_back(mass, i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Candidate> kept;
    for (const auto& entry : ranked) kept.push_back(std::move(candidates[entry.second]));
    return kept;
}

std::vector<bool> groupsShowing(const LogoSearch& search, const Candidate& candidate) {
    std::vector<bool> showing;
    for (const std::vector<uint64_t>& bits : search.groupEdges) {
        int present = 0;
        for (size_t cell : candidate.cells) present += testBit(bits, cell) ? 1 : 0;
        showing.push_back(present >= search.settings.presentShare * static_cast<double>(candidate.cells.size()));
    }
    return showing;
}

BinaryGrid groupGrid(const LogoSearch& search, const std::vector<uint64_t>& bits, const ActiveArea& area) {
    BinaryGrid grid = makeGrid(search.hw, search.hh);
    for (int hy = std::max(area.firstY, 0); hy <= area.lastY; ++hy)
        for (int hx = std::max(area.firstX, 0); hx <= area.lastX; ++hx)
            grid.at(hx, hy) = testBit(bits, cellIndex(search, hx, hy)) ? 1 : 0;
    return grid;
}

bool overlaps(const GridComponent& a, const GridComponent& b, int by) {
    return a.minX - by <= b.maxX && b.minX - by <= a.maxX && a.minY - by <= b.maxY && b.minY - by <= a.maxY;
}

// Groups in which some compact logo-sized pattern held still away from
// `except` (all groups when it is null) and from its place.
int groupsWithStillPattern(const LogoSearch& search, const ActiveArea& area, const Candidate* except,
                           const std::vector<bool>* onlyGroups) {
    int count = 0;
    for (size_t g = 0; g < search.groupEdges.size(); ++g) {
        if (onlyGroups && !(*onlyGroups)[g]) continue;
        bool found = false;
        for (const Candidate& candidate : findCandidates(search, groupGrid(search, search.groupEdges[g], area))) {
            if (!except) {
                found = true;
            } else if (candidate.part.cellCount * 3 >= except->part.cellCount &&
                       !overlaps(candidate.part, except->part, kMergeRadius)) {
                found = true;
            }
        }
        count += found ? 1 : 0;
    }
    return count;
}

// One row's edges of one channel into its four counters: plain loops over
// contiguous bytes that do not overlap, which the compiler vectorizes.
void countEdges(const uint8_t* __restrict plane, const uint8_t* __restrict above, const uint8_t* __restrict below,
                uint8_t* __restrict xPlus, uint8_t* __restrict xMinus, uint8_t* __restrict yPlus,
                uint8_t* __restrict yMinus, int first, int end, int level) {
    for (int hx = first; hx < end; ++hx) {
        const int gx = plane[hx + 1] - plane[hx - 1];
        const int gy = below[hx] - above[hx];
        xPlus[hx] = static_cast<uint8_t>(xPlus[hx] + (gx >= level ? 1 : 0));
        xMinus[hx] = static_cast<uint8_t>(xMinus[hx] + (gx <= -level ? 1 : 0));
        yPlus[hx] = static_cast<uint8_t>(yPlus[hx] + (gy >= level ? 1 : 0));
        yMinus[hx] = static_cast<uint8_t>(yMinus[hx] + (gy <= -level ? 1 : 0));
    }
}

// Per frame handed over: 1 when the group it went into shows the logo. The
// frames of a last group too short to be judged take the verdict of the
// judged frame before them; skipped frames show nothing.
std::vector<uint8_t> framePresence(const LogoSearch& search, const std::vector<bool>& groupShows) {
    std::vector<uint8_t> presence(search.frameGroup.size(), 0);
    for (size_t f = 0; f < presence.size(); ++f)
        if (search.frameGroup[f] >= 0) presence[f] = groupShows[static_cast<size_t>(search.frameGroup[f])] ? 1 : 0;
    for (const std::vector<size_t>& frames : search.pendingFrames) {
        for (size_t f : frames) {
            size_t judged = f;
            while (judged > 0 && search.frameGroup[judged] < 0) --judged;
            presence[f] = search.frameGroup[judged] >= 0 ? presence[judged] : 0;
        }
    }
    return presence;
}

SearchOutcome refuse(const LogoSearch& search, SearchFailure failure, std::string reason) {
    SearchOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    outcome.framesRead = search.framesRead;
    outcome.groups = static_cast<int>(search.groupEdges.size());
    outcome.frameNumbers = search.frameNumbers;
    return outcome;
}

}  // namespace

LogoSearch beginLogoSearch(int frameWidth, int frameHeight, const SearchSettings& settings) {
    LogoSearch search;
    search.frameWidth = frameWidth;
    search.frameHeight = frameHeight;
    search.hw = frameWidth / 2;
    search.hh = frameHeight / 2;
    search.settings = settings;
    search.settings.groupFrames = std::clamp(settings.groupFrames, 4, 128);
    search.settings.interleave = std::clamp(settings.interleave, 1, 16);
    const size_t cells = static_cast<size_t>(search.hw) * static_cast<size_t>(search.hh);
    search.inBand.assign(cells, 0);
    const int bandX = search.hw / 4;
    const int bandY = search.hh / 4;
    for (int hy = 1; hy + 1 < search.hh; ++hy) {
        for (int hx = 1; hx + 1 < search.hw; ++hx) {
            const bool outer = hy < bandY || hy >= search.hh - bandY || hx < bandX || hx >= search.hw - bandX;
            search.inBand[cellIndex(search, hx, hy)] = outer ? 1 : 0;
        }
    }
    const size_t slots = static_cast<size_t>(search.settings.interleave);
    search.groupCounts.assign(slots, std::vector<uint8_t>(cells * kCounters, 0));
    search.framesInGroup.assign(slots, 0);
    search.pendingFrames.assign(slots, {});
    search.clipSums.assign(cells * 6, 0);
    search.edgeGroups.assign(cells, 0);
    search.rowPeak.assign(static_cast<size_t>(search.hh), 0);
    search.columnPeak.assign(static_cast<size_t>(search.hw), 0);
    return search;
}

void addSearchFrame(LogoSearch& search, const FrameView& frame) {
    search.frameNumbers.push_back(frame.number);
    search.frameGroup.push_back(-1);
    if (search.hw < 3 || search.hh < 3) return;
    if (!viewCovers(frame, PixelRect{0, 0, search.frameWidth, search.frameHeight})) return;
    halfResolutionPlanes(frame, search.hw, search.hh, search.plane);
    const size_t cells = search.inBand.size();
    const int hw = search.hw;
    const size_t slot = static_cast<size_t>(search.framesRead % search.settings.interleave);
    uint8_t* counts = search.groupCounts[slot].data();
    const int level = search.settings.edgeLevel;
    const int bandX = hw / 4;
    for (int hy = 1; hy + 1 < search.hh; ++hy) {
        const size_t row = static_cast<size_t>(hy) * static_cast<size_t>(hw);
        const bool wholeRow = search.inBand[row + static_cast<size_t>(hw / 2)] != 0;
        // Whole rows in the top and bottom bands, the left and right bands elsewhere.
        const int spans[2][2] = {{1, wholeRow ? hw - 1 : bandX}, {wholeRow ? hw - 1 : hw - bandX, hw - 1}};
        for (int ch = 0; ch < 3; ++ch) {
            const uint8_t* plane = search.plane.data() + static_cast<size_t>(ch) * cells + row;
            const uint8_t* above = plane - hw;
            const uint8_t* below = plane + hw;
            uint8_t* xPlus = counts + static_cast<size_t>(ch * 4) * cells + row;
            uint8_t* xMinus = xPlus + cells;
            uint8_t* yPlus = xMinus + cells;
            uint8_t* yMinus = yPlus + cells;
            for (const auto& span : spans) countEdges(plane, above, below, xPlus, xMinus, yPlus, yMinus, span[0], span[1], level);
        }
        // Bars are found from a sparse look at every row and column.
        auto brightest = [&](int hx) {
            const size_t at = row + static_cast<size_t>(hx);
            return std::max(search.plane[at], std::max(search.plane[cells + at], search.plane[2 * cells + at]));
        };
        uint8_t peak = search.rowPeak[hy];
        for (int hx = 0; hx < hw; hx += 4) peak = std::max(peak, brightest(hx));
        search.rowPeak[hy] = peak;
        if ((hy & 3) == 0)
            for (int hx = 0; hx < hw; ++hx) search.columnPeak[hx] = std::max(search.columnPeak[hx], brightest(hx));
    }
    ++search.framesRead;
    ++search.framesInGroup[slot];
    search.pendingFrames[slot].push_back(search.frameNumbers.size() - 1);
    if (search.framesRead % (search.settings.groupFrames * search.settings.interleave) == 0)
        for (size_t s = 0; s < search.framesInGroup.size(); ++s) closeGroup(search, s);
}

SearchOutcome finishLogoSearch(LogoSearch& search) {
    for (size_t slot = 0; slot < search.framesInGroup.size(); ++slot)
        if (search.framesInGroup[slot] >= search.settings.groupFrames / 2) closeGroup(search, slot);
    if (search.framesRead < search.settings.minimumFrames || search.groupEdges.empty())
        return refuse(search, SearchFailure::TooFewFrames,
                      "the clip is too short: " + std::to_string(search.framesRead) + " frames sampled, at least " +
                          std::to_string(search.settings.minimumFrames) + " needed");
    const int groups = static_cast<int>(search.groupEdges.size());
    const int needed = std::max(3, static_cast<int>(std::ceil(search.settings.groupShare * groups)));
    const ActiveArea picture = findActiveArea(search);
    const ActiveArea area = awayFromBars(search, picture);
    BinaryGrid edges = makeGrid(search.hw, search.hh);
    for (int hy = std::max(area.firstY, 0); hy <= area.lastY; ++hy)
        for (int hx = std::max(area.firstX, 0); hx <= area.lastX; ++hx)
            edges.at(hx, hy) = search.edgeGroups[cellIndex(search, hx, hy)] >= needed ? 1 : 0;

    const std::vector<Candidate> candidates = persistentCandidates(search, findCandidates(search, edges), needed);
    if (candidates.empty()) {
        const int still = groupsWithStillPattern(search, area, nullptr, nullptr);
        // Content holds still now and then (a slow pan along an edge); a
        // logo that keeps moving shows as such in most groups.
        if (still >= 2 && still * 2 >= groups)
            return refuse(search, SearchFailure::LogoChanges,
                          "the logo changes over the clip (animated or moving): a still pattern showed in " +
                              std::to_string(still) + " of " + std::to_string(groups) +
                              " groups of frames, but never long at one place");
        return refuse(search, SearchFailure::NoStaticLogo,
                      "no static logo found in " + std::to_string(search.framesRead) + " frames");
    }

    const Candidate& best = candidates.front();
    const std::vector<bool> bestShows = groupsShowing(search, best);
    // A pattern of similar weight elsewhere in the groups that lack this one:
    // the same logo moved, or it was swapped for another.
    std::vector<bool> lacking(bestShows.size());
    int lackingCount = 0;
    for (size_t g = 0; g < bestShows.size(); ++g) {
        lacking[g] = !bestShows[g];
        lackingCount += lacking[g] ? 1 : 0;
    }
    const int elsewhere = groupsWithStillPattern(search, area, &best, &lacking);
    if (elsewhere >= 2 && 2 * elsewhere >= lackingCount)
        return refuse(search, SearchFailure::LogoChanges,
                      "the logo changes over the clip (moving or replaced): it shows at " +
                          std::to_string(2 * best.part.minX) + "," + std::to_string(2 * best.part.minY) + " in " +
                          std::to_string(groups - lackingCount) + " of " + std::to_string(groups) +
                          " groups of frames and elsewhere in " + std::to_string(elsewhere));

    SearchOutcome outcome;
    outcome.framesRead = search.framesRead;
    outcome.frameNumbers = search.frameNumbers;
    outcome.groups = groups;
    outcome.groupsShowingLogo = static_cast<int>(std::count(bestShows.begin(), bestShows.end(), true));
    outcome.picture = PixelRect{2 * picture.firstX, 2 * picture.firstY, 2 * (picture.lastX - picture.firstX + 1),
                                2 * (picture.lastY - picture.firstY + 1)};
    if (picture.lastX == search.hw - 1) outcome.picture.width = search.frameWidth - outcome.picture.x;
    if (picture.lastY == search.hh - 1) outcome.picture.height = search.frameHeight - outcome.picture.y;
    outcome.box = PixelRect{2 * best.part.minX, 2 * best.part.minY, 2 * (best.part.maxX - best.part.minX + 1),
                            2 * (best.part.maxY - best.part.minY + 1)};
    for (size_t cell : best.cells) {
        LogoEdge edge;
        edge.hx = static_cast<int>(cell % search.hw);
        edge.hy = static_cast<int>(cell / search.hw);
        // The channel and direction whose sign held best over the clip.
        int strongest = 0;
        for (int k = 1; k < 6; ++k)
            if (std::abs(search.clipSums[cell * 6 + k]) > std::abs(search.clipSums[cell * 6 + strongest])) strongest = k;
        edge.channel = strongest / 2;
        edge.axis = strongest % 2;
        edge.sign = search.clipSums[cell * 6 + strongest] >= 0 ? 1 : -1;
        outcome.edges.push_back(edge);
    }
    FoundLogo logo;
    logo.box = outcome.box;
    logo.edges = outcome.edges;
    logo.presence = framePresence(search, bestShows);
    outcome.logos.push_back(std::move(logo));
    return outcome;
}

}  // namespace vanisk::extract
