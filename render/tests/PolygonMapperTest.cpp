/*
 * Tests a mapper that draws a source bitmap through a quad of MeshVertex corners, each pairing a
 * source position (u, v) with a target position (x, y). Picture owns test images and lends
 * KernelBitmap views. noise, smooth, parallelogram, grid, cellsOf and blocksOf build inputs, and
 * draw runs one RenderSurface through create, path and first-row setup, one mapPolygon per quad,
 * then finish. Results are checked exactly, against each other (meshes against one cell, bands
 * against a whole frame, vector paths against scalar) and against a double-precision homography
 * with its own bilinear sampler. Later tests call the span, blend, projection and KernelBuffer
 * routines directly.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/CameraGeometry.h"
#include "render/PolygonMapper.h"
#include "render/detail/MapperSpans.h"

namespace pm {
namespace {

using Quad = std::array<MeshVertex, 4>;

// Owns a zero-filled image whose rows are packed with no padding: pitch is width times 2 bytes per
// pixel for Yuy2, or 4 for any other layout. bitmap() returns a KernelBitmap that points into
// bytes without owning them, so the Picture must outlive every draw through that view. Copying a
// Picture copies its pixels, which the tests use to keep a "before" state.
struct Picture {
    int width = 0;
    int height = 0;
    KernelLayout layout = KernelLayout::Bgra32;
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, KernelLayout l = KernelLayout::Bgra32) : width(w), height(h), layout(l) {
        bytes.assign(static_cast<std::size_t>(pitch()) * h, 0);
    }
    int bytesPerPixel() const { return layout == KernelLayout::Yuy2 ? 2 : 4; }
    int pitch() const { return width * bytesPerPixel(); }
    // There is no bounds check. For Yuy2, x steps two bytes, so at(3, 1) on a 40-wide Yuy2 picture
    // is byte 1·80 + 3·2 = 86.
    std::uint8_t* at(int x, int y) { return bytes.data() + y * pitch() + x * bytesPerPixel(); }
    const std::uint8_t* at(int x, int y) const {
        return bytes.data() + y * pitch() + x * bytesPerPixel();
    }
    // fieldSelector passes unchanged into the view. FieldModeWritesOnlyItsRows expects selector 2
    // to limit drawing to even rows and selector 3 to odd rows.
    KernelBitmap bitmap(int fieldSelector = 0) {
        KernelBitmap b;
        b.width = width;
        b.height = height;
        b.pitch = pitch();
        b.pixels = bytes.data();
        b.bytesPerPixel = bytesPerPixel();
        b.fieldSelector = fieldSelector;
        b.layout = layout;
        return b;
    }
    // Byte c of each pixel gets bits 8c to 8c+7 of the value, so 0xFF3C78C8 is stored as C8, 78,
    // 3C, FF in memory order.
    void fill(std::uint32_t bgra) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    at(x, y)[c] = static_cast<std::uint8_t>(bgra >> (8 * c));
                }
            }
        }
    }
};

// Each byte is the top 8 bits of the next state of a 32-bit linear congruential generator, which
// wraps by unsigned overflow. The same seed always yields the same bytes, so a failure repeats
// exactly.
Picture noise(int w, int h, std::uint32_t seed, KernelLayout layout = KernelLayout::Bgra32) {
    Picture p(w, h, layout);
    for (auto& b : p.bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return p;
}

// Gentle gradients: a 1/128 pixel difference in where a sample falls moves no channel by a level.
Picture smooth(int w, int h) {
    // Channels 0 and 1 swing between 28 and 228. Channel 2 rises one level per two units of x +
    // 2y, from 40 to 119, and drops back to 40 where x + 2y passes a multiple of 160. Alpha is
    // always 255.
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = p.at(x, y);
            q[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0 + y / 13.0));
            q[1] = static_cast<std::uint8_t>(128 + 100 * std::cos(x / 11.0 - y / 7.0));
            q[2] = static_cast<std::uint8_t>(40 + (x + 2 * y) % 160 / 2);
            q[3] = 255;
        }
    }
    return p;
}

// The third component is always 1.0f. Doubles are narrowed to float here, so two calls with equal
// doubles give bit-identical vertices.
MeshVertex vertex(double u, double v, double x, double y) {
    return {static_cast<float>(u), static_cast<float>(v), 1.0f, static_cast<float>(x),
            static_cast<float>(y)};
}

// The source rectangle w x h onto the parallelogram origin + u a + v b (per source pixel).
Quad parallelogram(double w, double h, double ox, double oy, double ax, double ay, double bx,
                   double by) {
    // Source point (u, v) lands at origin + u·a + v·b. With origin 0, a = (1, 0) and b = (0, 1),
    // each corner's target equals its source position, which is the identity used by
    // OwnRectangleReproducesThePicture.
    const auto at = [&](double u, double v) {
        return vertex(u, v, ox + u * ax + v * bx, oy + u * ay + v * by);
    };
    return {at(0, 0), at(w, 0), at(w, h), at(0, h)};
}

// The same parallelogram cut into n x n cells.
std::vector<Quad> grid(int n, double w, double h, double ox, double oy, double ax, double ay,
                       double bx, double by) {
    std::vector<Quad> cells;
    // A corner shared by neighbouring cells is computed from the same (i, j), so both cells
    // receive bit-identical vertices. With n = 2 and w = 200, u runs 0, 100, 200.
    const auto at = [&](int i, int j) {
        const double u = w * i / n;
        const double v = h * j / n;
        return vertex(u, v, ox + u * ax + v * bx, oy + u * ay + v * by);
    };
    // Cells are pushed row by row, j outer, each with its corners in the same order as
    // parallelogram's.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            cells.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return cells;
}

// Walks every cell between adjacent mesh rows j and columns k and keeps the cells that cellVisible
// accepts for the given target width. Corners go (j,k), (j,k+1), (j+1,k+1), (j+1,k), around the
// cell.
std::vector<Quad> cellsOf(const Mesh& mesh, double targetWidth) {
    std::vector<Quad> cells;
    for (int j = 0; j + 1 < mesh.rows(); ++j) {
        for (int k = 0; k + 1 < mesh.columns(); ++k) {
            if (cellVisible(mesh, j, k, targetWidth)) {
                cells.push_back(
                    {mesh.at(j, k), mesh.at(j, k + 1), mesh.at(j + 1, k + 1), mesh.at(j + 1, k)});
            }
        }
    }
    return cells;
}

// The defaults draw with MapperPath::Best, no field selection, no options or extra flags, starting
// at row 0. Tests fill it positionally ({path}) or with designated initializers, which must follow
// this member order.
struct DrawSettings {
    MapperPath path = MapperPath::Best;
    int fieldSelector = 0;
    std::uint32_t options = 0;
    std::uint32_t flags = 0;
    int firstRow = 0;
};

// Every quad goes to one surface together with its coverage buffer, and finish runs once, after
// the last quad. The flags are the caller's, OR'd with the surface's kernelFlags and 0x20. A
// failed ASSERT here returns only from draw, so the calling test carries on and then fails on its
// own comparison.
void draw(const KernelBitmap& target, Picture& source, const std::vector<Quad>& cells,
          const DrawSettings& settings = {}) {
    RenderSurface surface;
    ASSERT_TRUE(surface.create(target, settings.options));
    surface.path = settings.path;
    surface.firstRow = settings.firstRow;
    for (const Quad& q : cells) {
        ASSERT_TRUE(mapPolygon(surface, surface.coverage.get(), source.bitmap(), q.data(), 4,
                               settings.flags | surface.kernelFlags | 0x20));
    }
    surface.finish();
}

// Builds the target view from the Picture with the settings' field selector, then draws as above.
void draw(Picture& dest, Picture& source, const std::vector<Quad>& cells,
          const DrawSettings& settings = {}) {
    draw(dest.bitmap(settings.fieldSelector), source, cells, settings);
}

// Assumes both pictures have the same size. Bytes promote to int, so the subtraction can go
// negative before abs. Alpha bytes count like any other channel.
int maxDifference(const Picture& a, const Picture& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        worst = std::max(worst, std::abs(a.bytes[i] - b.bytes[i]));
    }
    return worst;
}

// Tests that loop over kPaths draw with every entry, whatever the CPU offers.
// VectorPathsGiveTheScalarBytes prints availableMapperPath(path) to show which path actually ran.
const MapperPath kPaths[] = {MapperPath::Scalar, MapperPath::Sse2, MapperPath::Avx2};

// With the identity parallelogram, every pixel centre lands on a texel centre, so each byte must
// copy exactly. Rows 37 and 300 pixels long leave remainders of 5 and 4 past a multiple of 8.
TEST(PolygonMapper, OwnRectangleReproducesThePicture) {
    for (MapperPath path : kPaths) {
        for (auto [w, h] : {std::pair{37, 23}, std::pair{300, 41}}) {
            Picture source = noise(w, h, 7);
            Picture dest(w, h);
            draw(dest, source, {parallelogram(w, h, 0, 0, 1, 0, 0, 1)}, {path});
            EXPECT_EQ(dest.bytes, source.bytes) << w << " path " << static_cast<int>(path);
        }
    }
}

TEST(PolygonMapper, HalfPixelShiftAveragesNeighbours) {
    const int w = 150;
    const int h = 9;
    Picture source = noise(w, h, 11);
    for (bool vertical : {false, true}) {
        Picture dest(w, h);
        // A half-pixel origin shift puts the centre of target pixel x, at x + 0.5, onto source
        // position x. That lies halfway between the centres of texels x − 1 and x, so the bilinear
        // result is their average. The vertical case does the same with rows.
        const double dx = vertical ? 0.0 : 0.5;
        const double dy = vertical ? 0.5 : 0.0;
        draw(dest, source, {parallelogram(w, h, dx, dy, 1, 0, 0, 1)});
        // Row and column 0 are skipped, because there the needed neighbour lies outside the
        // picture and the pixel is only partly covered.
        for (int y = 1; y < h; ++y) {
            for (int x = 1; x < w; ++x) {
                const std::uint8_t* a = source.at(x - (vertical ? 0 : 1), y - (vertical ? 1 : 0));
                const std::uint8_t* b = source.at(x, y);
                for (int c = 0; c < 4; ++c) {
                    // The average rounds halves up: neighbours 3 and 4 give (3 + 4 + 1) / 2 = 4.
                    ASSERT_EQ(dest.at(x, y)[c], (a[c] + b[c] + 1) / 2)
                        << "pixel " << x << "," << y << " vertical " << vertical;
                }
            }
        }
    }
}

TEST(PolygonMapper, CentreOfMassFollowsSubPixelSteps) {
    // A soft blob well inside its picture, so edges and clamping play no part.
    Picture source(24, 24);
    // Draws a green blob scaled by 1.7 and, in the second pass, also turned by 0.5 radians, moving
    // the origin in steps of 0.1 pixel. The horizontal centre of mass of the drawn green channel
    // must move by the same amount, to within 0.01 pixel.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const double r2 = (x - 11.3) * (x - 11.3) + (y - 12.6) * (y - 12.6);
            // At column 0, about 11.3 texels from the centre, the value is roughly 250·exp(−128 /
            // 18) ≈ 0.2, which truncates to 0. The blob has therefore vanished before the border.
            source.at(x, y)[1] = static_cast<std::uint8_t>(250 * std::exp(-r2 / 18.0));
        }
    }
    for (double angle : {0.0, 0.5}) {
        // (c, s) and (−s, c) are the two edge vectors: a rotation by angle, scaled by 1.7.
        const double c = std::cos(angle) * 1.7;
        const double s = std::sin(angle) * 1.7;
        double first = 0.0;
        for (int step = 0; step <= 20; ++step) {
            const double shift = 0.1 * step;
            Picture dest(80, 80);
            draw(dest, source, {parallelogram(24, 24, 20 + shift, 15 + 0.3 * shift, c, s, -s, c)});
            double mass = 0.0;
            double mx = 0.0;
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 80; ++x) {
                    mass += dest.at(x, y)[1];
                    // Each pixel is weighted by its centre x + 0.5. Only the horizontal centre is
                    // measured, so the 0.3·shift vertical drift does not enter.
                    mx += dest.at(x, y)[1] * (x + 0.5);
                }
            }
            const double centre = mx / mass;
            if (step == 0) {
                first = centre;
            }
            // Comparing against step 0 cancels the absolute placement, so only the movement of the
            // centre must equal shift.
            EXPECT_NEAR(centre - first, shift, 0.01) << "angle " << angle << " step " << step;
        }
    }
}

// Whether the pixel square (x, y) lies entirely outside the convex quad.
bool squareOutside(const Quad& q, int x, int y) {
    // The shoelace sum gives twice the signed area, and its sign tells the winding. Multiplying
    // each edge normal by that sign makes (nx, ny) point away from the quad for either winding.
    double area = 0.0;
    for (int i = 0; i < 4; ++i) {
        area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    }
    const double sign = area > 0.0 ? 1.0 : -1.0;
    // The square counts as outside only when all four of its corners lie beyond one edge's line.
    // Only the quad's edges are tried as separators, so a square near a quad corner may be
    // reported inside although it misses. A square that touches the quad is never reported
    // outside, so tests built on this helper can only skip pixels, never wrongly assert them.
    for (int i = 0; i < 4; ++i) {
        const MeshVertex& a = q[i];
        const MeshVertex& b = q[(i + 1) % 4];
        const double nx = (b.y - a.y) * sign;
        const double ny = (a.x - b.x) * sign;
        bool allOut = true;
        for (int k = 0; k < 4; ++k) {
            const double px = x + (k & 1);
            const double py = y + (k >> 1);
            // A corner on the line, or at most 1e-9 beyond it, keeps the square in play. A pixel
            // whose edge the quad just touches is therefore not asserted unchanged.
            if ((px - a.x) * nx + (py - a.y) * ny <= 1e-9) {
                allOut = false;
            }
        }
        if (allOut) {
            return true;
        }
    }
    return false;
}

TEST(PolygonMapper, PixelsOutsideThePolygonKeepTheirBytes) {
    // The target starts as noise from another seed, so any stray write shows. Every pixel square
    // wholly outside the quad must keep all four bytes. The counts (over 3000 outside, over 2000
    // changed) require enough of both kinds for the check to mean something.
    Picture source = noise(64, 48, 3);
    const Picture before = noise(120, 90, 99);
    const Quad quads[] = {
        parallelogram(64, 48, 30.3, 10.7, 0.9, 0.4, -0.35, 1.1),  // clockwise on screen
        {vertex(0, 0, 20.2, 80.1), vertex(64, 0, 101.7, 85.4), vertex(64, 48, 90.5, 5.5),
         vertex(0, 48, 35.0, 12.25)},  // other winding, not a parallelogram
    };
    for (const Quad& q : quads) {
        Picture dest = before;
        draw(dest, source, {q});
        int outside = 0;
        int changed = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                const bool same = std::equal(dest.at(x, y), dest.at(x, y) + 4, before.at(x, y));
                if (squareOutside(q, x, y)) {
                    ++outside;
                    ASSERT_TRUE(same) << "pixel " << x << "," << y;
                } else if (!same) {
                    ++changed;
                }
            }
        }
        EXPECT_GT(outside, 3000);
        EXPECT_GT(changed, 2000);
    }
}

TEST(PolygonMapper, MeshesOfAFlatPictureMatchASingleCell) {
    // Draws the same parallelogram once as a single cell and again as 2×2 and 20×20 grids, over a
    // filled background with kOptionAlpha. The results may differ by at most one level in any
    // byte.
    Picture source = smooth(200, 150);
    struct Case {
        const char* what;
        double ox, oy, ax, ay, bx, by;
    };
    const Case cases[] = {
        {"scaled", 10.3, 7.6, 1.153, 0.0, 0.0, 1.1187},
        {"rotated", 60.25, -20.4, 0.98, 0.52, -0.52, 0.98},
    };
    for (const Case& c : cases) {
        Picture single(256, 192);
        // Stored as FF, 00, 00, FF. reference copies this background before the single draw, so
        // every meshed draw starts from the same bytes.
        single.fill(0xFF0000FFu);
        Picture reference = single;
        draw(single, source, {parallelogram(200, 150, c.ox, c.oy, c.ax, c.ay, c.bx, c.by)},
             {.options = RenderSurface::kOptionAlpha});
        for (int n : {2, 20}) {
            Picture meshed = reference;
            draw(meshed, source, grid(n, 200, 150, c.ox, c.oy, c.ax, c.ay, c.bx, c.by),
                 {.options = RenderSurface::kOptionAlpha});
            EXPECT_LE(maxDifference(single, meshed), 1) << c.what << " " << n << " x " << n;
        }
    }
}

TEST(PolygonMapper, PlacedMeshesMatchASingleCellAndLeaveNoSeam) {
    // placeMesh lays the 200×150 picture out for the camera on a 320×240 target, with mesh
    // densities {2, 2} and {21, 21}. Both drawings must agree within one level.
    Picture source = smooth(200, 150);
    CameraValues camera;
    camera.s = 0.7f;
    camera.r = 0.4f;
    camera.px = 0.45f;
    const RenderTarget target{320, 240, 4.0 / 3.0, 1.0};
    Mesh one;
    Mesh many;
    ASSERT_TRUE(placeMesh(one, camera, 200, 150, {2, 2}, target));
    ASSERT_TRUE(placeMesh(many, camera, 200, 150, {21, 21}, target));
    Picture single(320, 240);
    single.fill(0x00FF00FFu);
    Picture meshed = single;
    const DrawSettings alpha{.options = RenderSurface::kOptionAlpha};
    draw(single, source, cellsOf(one, 320), alpha);
    draw(meshed, source, cellsOf(many, 320), alpha);
    EXPECT_LE(maxDifference(single, meshed), 1);

    // Where cells meet inside the picture the coverage adds up to exactly full.
    const std::vector<Quad> cells = cellsOf(many, 320);
    // Every pixel the single cell left at alpha 255 must also read 255 in the meshed drawing. A
    // pixel on a shared cell edge whose two partial coverages summed below full would fail here.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (single.at(x, y)[3] == 255) {
                ASSERT_EQ(meshed.at(x, y)[3], 255) << x << "," << y;
            }
        }
    }
}

TEST(PolygonMapper, TiltedMeshMatchesOneProjectiveCell) {
    // Draws the four corner vertices of the tilted mesh as one quad. The test expects the same
    // bytes, within one level, as drawing all the mesh's visible cells.
    Picture source = smooth(200, 150);
    CameraValues camera;
    camera.s = 0.6f;
    camera.a = 0.5f;
    camera.b = -0.3f;
    camera.dist = 2.0f;
    const RenderTarget target{320, 240, 4.0 / 3.0, 1.0};
    Mesh many;
    ASSERT_TRUE(placeMesh(many, camera, 200, 150, {31, 31}, target));
    // last also serves as a row index, which holds because the density is square.
    const int last = many.columns() - 1;
    const Quad whole{many.at(0, 0), many.at(0, last), many.at(last, last), many.at(last, 0)};
    Picture single(320, 240);
    Picture meshed(320, 240);
    draw(single, source, {whole});
    draw(meshed, source, cellsOf(many, 320));
    EXPECT_LE(maxDifference(single, meshed), 1);
    // Zero bytes must remain, meaning the tilted picture leaves part of the frame uncovered. The
    // comparison therefore includes edges and empty area.
    EXPECT_GT(std::count(single.bytes.begin(), single.bytes.end(), 0), 0);  // not all covered
}

std::vector<Quad> blocksOf(const Mesh& mesh, double targetWidth) {
    // Produces one quad per block of visible cells, with the block's four corner vertices from
    // blockCorners. APictureCutByTheNearPlaneCoversWhatItsCellsCover checks that blocks hold only
    // visible cells, as many as cellsOf finds.
    std::vector<Quad> quads;
    for (const CellBlock& block : visibleBlocks(mesh, targetWidth)) {
        quads.push_back(blockCorners(mesh, block));
    }
    return quads;
}

// The frame-to-picture homography through four point pairs, solved in double precision by plain
// elimination: (u, v) = ((a x + b y + c) / (g x + h y + 1), (d x + e y + f) / (g x + h y + 1)).
struct Homography {
    // k holds a, b, c, d, e, f, g, h of the formula above, in that order.
    std::array<double, 8> k{};
    // Each pair gives two linear equations. u·(g x + h y + 1) = a x + b y + c is rearranged to a x
    // + b y + c − g u x − h u y = u, and v likewise, making an 8×9 augmented matrix. Returns false
    // when a pivot column has no entry above 1e-12 in magnitude, as with three collinear points; k
    // is then left as it was.
    bool fit(const std::array<MeshVertex, 4>& p) {
        double m[8][9] = {};
        for (int i = 0; i < 4; ++i) {
            const double x = p[i].x, y = p[i].y, u = p[i].u, v = p[i].v;
            const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
            const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
            std::copy(r0, r0 + 9, m[2 * i]);
            std::copy(r1, r1 + 9, m[2 * i + 1]);
        }
        for (int c = 0; c < 8; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 8; ++r) {
                // Partial pivoting: the largest remaining entry in column c becomes the pivot,
                // which limits the growth of rounding error.
                if (std::abs(m[r][c]) > std::abs(m[pivot][c])) {
                    pivot = r;
                }
            }
            if (std::abs(m[pivot][c]) < 1e-12) {
                return false;
            }
            std::swap(m[c], m[pivot]);
            // Gauss–Jordan elimination: column c is cleared in every other row, above and below.
            // The matrix ends diagonal and needs no back substitution.
            for (int r = 0; r < 8; ++r) {
                if (r != c) {
                    const double f = m[r][c] / m[c][c];
                    // Entries left of c in the pivot row are already zero, so the update starts at
                    // column c.
                    for (int q = c; q < 9; ++q) {
                        m[r][q] -= f * m[c][q];
                    }
                }
            }
        }
        for (int i = 0; i < 8; ++i) {
            // In a diagonal system, each unknown is its right-hand side divided by its diagonal
            // entry.
            k[i] = m[i][8] / m[i][i];
        }
        return true;
    }
    // The divisor w can reach zero or go negative for points beyond the plane's horizon. The tests
    // evaluate it only at mesh vertices and covered pixels.
    std::pair<double, double> at(double x, double y) const {
        const double w = k[6] * x + k[7] * y + 1.0;
        return {(k[0] * x + k[1] * y + k[2]) / w, (k[3] * x + k[4] * y + k[5]) / w};
    }
};

// Channel c of the bilinear sample at source position (s, t), texel centres at whole numbers.
double bilinear(const Picture& p, double s, double t, int c) {
    // Coordinates outside the picture clamp to the nearest edge texel, so sampling repeats the
    // border.
    const auto texel = [&](int x, int y) {
        return static_cast<double>(
            p.at(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1))[c]);
    };
    // floor, rather than truncation, keeps negatives right: s = −0.3 gives x = −1 and ax = 0.7,
    // and both texels clamp to column 0. For s = 2.25, the result is 0.75 of texel 2 plus 0.25 of
    // texel 3.
    const double fx = std::floor(s);
    const double fy = std::floor(t);
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    const double ax = s - fx;
    const double ay = t - fy;
    return (1 - ay) * ((1 - ax) * texel(x, y) + ax * texel(x + 1, y)) +
           ay * ((1 - ax) * texel(x, y + 1) + ax * texel(x + 1, y + 1));
}

Mesh tiltedMesh(float a, float b, float dist, float scale, double targetWidth) {
    // Lays out a 400×300 picture at the density meshDensity picks, on a target whose height is
    // three quarters of targetWidth. A failed placement is recorded by EXPECT_TRUE, but the mesh
    // is still returned.
    CameraValues camera;
    camera.s = scale;
    camera.a = a;
    camera.b = b;
    camera.dist = dist;
    Mesh mesh;
    EXPECT_TRUE(placeMesh(mesh, camera, 400, 300, meshDensity(400, 300),
                          {targetWidth, targetWidth * 3 / 4, 4.0 / 3.0, 1.0}));
    return mesh;
}

TEST(PolygonMapper, TiltedPictureMatchesADoublePrecisionHomography) {
    // Fits a homography to the single block's corners and confirms every mesh vertex lies on it
    // within 0.02. Then, for each path, it compares every fully covered pixel with the bilinear
    // sample the homography gives at the pixel centre. At most one pixel in 1000 may be off by
    // more than one level.
    Picture source = smooth(400, 300);
    const Mesh mesh = tiltedMesh(0.45f, -0.3f, 2.0f, 0.7f, 480);
    const std::vector<Quad> blocks = blocksOf(mesh, 480);
    ASSERT_EQ(blocks.size(), 1u);  // all in front of the camera: one piece
    Homography toPicture;
    ASSERT_TRUE(toPicture.fit(blocks.front()));
    // The mesh is the picture's plane seen in perspective: every grid point lies on the mapping
    // its corners give, so that mapping is the picture's own.
    for (int i = 0; i < mesh.size(); ++i) {
        const MeshVertex& v = const_cast<Mesh&>(mesh).data()[i];
        // Here w is the second picture coordinate, compared with v.v, not a divisor.
        const auto [u, w] = toPicture.at(v.x, v.y);
        ASSERT_NEAR(u, v.u, 0.02);
        ASSERT_NEAR(w, v.v, 0.02);
    }
    for (const MapperPath path : kPaths) {
        Picture frame(480, 360);
        // Alpha starts at 0, so 255 afterwards marks pixels the picture covered fully.
        frame.fill(0x00000000u);
        draw(frame, source, blocks, {.path = path, .options = RenderSurface::kOptionAlpha});
        long covered = 0;
        long off = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (frame.at(x, y)[3] != 255) {
                    continue;  // the edge, partly covered
                }
                ++covered;
                // Sampled at the pixel centre. Subtracting 0.5 below moves from picture
                // coordinates, with texel centres at k + 0.5, to bilinear's whole-number centres.
                const auto [u, v] = toPicture.at(x + 0.5, y + 0.5);
                for (int c = 0; c < 3; ++c) {
                    const double want = bilinear(source, u - 0.5, v - 0.5, c);
                    if (std::abs(frame.at(x, y)[c] - want) > 1.0) {
                        ++off;
                        // A pixel counts once, however many of its three colour channels are off.
                        break;
                    }
                }
            }
        }
        // Requiring over 43200 covered pixels keeps the check from passing on a nearly empty
        // frame.
        EXPECT_GT(covered, 480 * 360 / 4);
        EXPECT_LE(off, covered / 1000) << "path " << static_cast<int>(path);
    }
}

TEST(PolygonMapper, APictureCutByTheNearPlaneCoversWhatItsCellsCover) {
    Picture source = smooth(400, 300);
    // Tilted so far towards the camera that the near edge's cells are left out.
    const Mesh mesh = tiltedMesh(1.0f, 0.2f, 0.9f, 1.6f, 480);
    // cellsOf and blocksOf see the same mesh and width. There must be some visible cells, but
    // fewer than all of them.
    const std::vector<Quad> cells = cellsOf(mesh, 480);
    const std::vector<Quad> blocks = blocksOf(mesh, 480);
    const int all = (mesh.rows() - 1) * (mesh.columns() - 1);
    ASSERT_GT(cells.size(), 0u);
    ASSERT_LT(static_cast<int>(cells.size()), all);
    int inBlocks = 0;
    // Every cell of every block must be visible, and the block areas must add up to the number of
    // visible cells. There must also be fewer blocks than a tenth of the cells.
    for (const CellBlock& b : visibleBlocks(mesh, 480)) {
        inBlocks += (b.row1 - b.row0) * (b.column1 - b.column0);
        for (int j = b.row0; j < b.row1; ++j) {
            for (int k = b.column0; k < b.column1; ++k) {
                EXPECT_TRUE(cellVisible(mesh, j, k, 480)) << j << "," << k;
            }
        }
    }
    EXPECT_EQ(inBlocks, static_cast<int>(cells.size()));
    EXPECT_LT(blocks.size(), cells.size() / 10);

    Picture byCells(480, 360);
    Picture byBlocks(480, 360);
    byCells.fill(0x00000000u);
    byBlocks.fill(0x00000000u);
    // Both drawings start from alpha 0. They are compared only on which pixels they touched (alpha
    // non-zero), not on colour.
    draw(byCells, source, cells, {.options = RenderSurface::kOptionAlpha});
    draw(byBlocks, source, blocks, {.options = RenderSurface::kOptionAlpha});
    int differ = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 480; ++x) {
            // Comparing the two bools with != counts each pixel touched by one drawing and not the
            // other.
            differ += (byCells.at(x, y)[3] != 0) != (byBlocks.at(x, y)[3] != 0);
        }
    }
    EXPECT_EQ(differ, 0);
}

TEST(PolygonMapper, ATiltedFlatColourHasNoSeams) {
    // A single colour makes any seam, gap or double coverage between blocks show up as a changed
    // byte. Only pixels whose 3×3 neighbourhood is all touched are checked, so the partly covered
    // outline is left out.
    Picture source(400, 300);
    source.fill(0xFF3C78C8u);
    const Mesh mesh = tiltedMesh(0.5f, 0.35f, 1.8f, 0.8f, 480);
    Picture frame(480, 360);
    frame.fill(0x00000000u);
    draw(frame, source, blocksOf(mesh, 480), {.options = RenderSurface::kOptionAlpha});
    int inside = 0;
    for (int y = 1; y + 1 < 360; ++y) {
        for (int x = 1; x + 1 < 480; ++x) {
            // Inside the outline: the pixel and its neighbours all touched by the picture.
            bool surrounded = true;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    surrounded = surrounded && frame.at(x + dx, y + dy)[3] != 0;
                }
            }
            if (!surrounded) {
                continue;
            }
            const std::uint8_t* p = frame.at(x, y);
            ++inside;
            // Reassembles the bytes in the order fill stored them. p[3] is widened first so the OR
            // is computed in 32-bit unsigned, matching the expected value's type.
            ASSERT_EQ(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24,
                      0xFF3C78C8u)
                << x << "," << y;
        }
    }
    // Requiring more than 43200 checked pixels guards against a mostly empty frame.
    EXPECT_GT(inside, 480 * 360 / 4);
}

TEST(PolygonMapper, FieldModeWritesOnlyItsRows) {
    // Draws the quad once over the whole target, then in field mode chosen either by the bitmap's
    // field selector (2, 3) or by flags (2, 3). Rows of the chosen parity must equal the whole
    // drawing byte for byte; the other rows must keep the background.
    Picture source = noise(50, 40, 5);
    const Quad q = parallelogram(50, 40, 3.5, 2.25, 1.2, 0.3, -0.2, 1.1);
    struct Case {
        int fieldSelector;
        std::uint32_t flags;
        int parity;
    };
    const Case cases[] = {{2, 0, 0}, {3, 0, 1}, {0, 2, 0}, {0, 3, 1}};
    Picture whole(70, 60);
    whole.fill(0x80808080u);
    const Picture background = whole;
    draw(whole, source, {q});
    for (const Case& c : cases) {
        Picture dest = background;
        draw(dest, source, {q}, {.fieldSelector = c.fieldSelector, .flags = c.flags});
        for (int y = 0; y < 60; ++y) {
            const Picture& expected = (y & 1) == c.parity ? whole : background;
            // The whole row, 70 pixels of 4 bytes, is compared at once.
            ASSERT_TRUE(std::equal(dest.at(0, y), dest.at(0, y) + 70 * 4, expected.at(0, y)))
                << "row " << y << " selector " << c.fieldSelector << " flags " << c.flags;
        }
    }
}

std::vector<Quad> tiltedCells(int width, int height) {
    // Places the 160×120 picture for a tilted camera on a width×height target at 24×24 mesh
    // density, and returns its visible cells.
    CameraValues camera;
    camera.s = 0.8f;
    camera.a = -0.4f;
    camera.b = 0.35f;
    camera.r = 0.2f;
    camera.dist = 2.5f;
    Mesh mesh;
    placeMesh(mesh, camera, 160, 120, {24, 24}, {double(width), double(height), 4.0 / 3.0, 1.0});
    return cellsOf(mesh, width);
}

TEST(PolygonMapper, BandsGiveTheSameBytesAsTheWholeFrame) {
    // Splits a 203×151 target into views of the rows above and below row 74 and draws the same
    // cells into each, the lower one with firstRow = 74. The bytes must match a single whole-frame
    // drawing exactly.
    Picture source = noise(160, 120, 21);
    const int w = 203;
    const int h = 151;
    const int split = 74;
    // A rotated quad on a 1/1024 grid, so shifting it by the band's first row is exact.
    const Quad rotated = parallelogram(160, 120, 40.125, -9.5, 1.0009765625, 0.43359375,
                                       -0.4130859375, 1.0400390625);
    // Uses one rotated quad and a tilted mesh's cells. The background is noise, so any write
    // outside the drawn pixels would show.
    for (const std::vector<Quad>& cells : {std::vector<Quad>{rotated}, tiltedCells(w, h)}) {
        Picture whole = noise(w, h, 4);
        Picture banded = whole;
        Picture shifted = whole;
        draw(whole, source, cells);
        KernelBitmap top = banded.bitmap().region(0, 0, w, split);
        KernelBitmap bottom = banded.bitmap().region(0, split, w, h - split);
        draw(top, source, cells);
        draw(bottom, source, cells, {.firstRow = split});
        EXPECT_EQ(banded.bytes, whole.bytes);

        // Only the single quad is also tried with shifted coordinates. Moving it up by 74 and
        // drawing it into the lower band at row 0 must give the same bytes that firstRow did.
        if (cells.size() == 1) {
            std::vector<Quad> moved = cells;
            for (MeshVertex& v : moved[0]) {
                // 74 and all the corner values lie on the 1/1024 grid with small magnitudes, so
                // this float subtraction is exact.
                v.y -= static_cast<float>(split);
            }
            // The top band still gets the unshifted quad.
            draw(shifted.bitmap().region(0, 0, w, split), source, cells);
            draw(shifted.bitmap().region(0, split, w, h - split), source, moved);
            EXPECT_EQ(shifted.bytes, whole.bytes);
        }
    }
}

TEST(PolygonMapper, VectorPathsGiveTheScalarBytes) {
    // Draws eight scenes from a 330×250 noise picture into 300×220: scaled down, scaled up past
    // the edges, rotated, a 13×13 grid, mirrored, tilted cells, and the two described below. SSE2
    // and AVX2 output must equal the scalar bytes exactly.
    Picture source = noise(330, 250, 8);
    const std::vector<std::vector<Quad>> scenes = {
        {parallelogram(330, 250, -3.3, 4.7, 0.8123, 0.0, 0.0, 0.7977)},   // reduced
        {parallelogram(330, 250, -150.2, -99.9, 2.31, 0.0, 0.0, 2.31)},   // enlarged, clipped
        {parallelogram(330, 250, 90.6, -30.2, 0.71, 0.35, -0.35, 0.71)},  // rotated
        grid(13, 330, 250, 1.37, -2.2, 0.93, 0.0, 0.0, 0.91),             // flat, cells
        {parallelogram(330, 250, 310.5, 2.25, -0.95, 0.0, 0.0, 0.85)},    // mirrored
        tiltedCells(300, 220),
        // Across the whole target, down the source from its middle, most rows one source row on
        // and some two.
        {parallelogram(330, 250, -10.3, -60.6, 0.95, 0.0, 0.0, 0.6)},
        {parallelogram(330, 250, 5.2, 240.7, 0.9, 0.0, 0.0, -0.93)},  // upside down
    };
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        Picture scalar(300, 220);
        draw(scalar, source, scenes[i], {MapperPath::Scalar});
        for (MapperPath path : {MapperPath::Sse2, MapperPath::Avx2}) {
            Picture vector(300, 220);
            draw(vector, source, scenes[i], {path});
            EXPECT_EQ(vector.bytes, scalar.bytes)
                << "scene " << i << " path " << static_cast<int>(availableMapperPath(path));
        }
    }
}

// A finer copy of the picture (here twice the size) mixed in by its share: none gives the
// picture's own bytes, all of it the finer copy's (drawn through the same corners), and between,
// each byte is the rounded mix of the two; every path gives the same bytes.
TEST(PolygonMapper, AFinerLevelMixesInByItsShare) {
    // coarse is 165×125 and fine is exactly twice that, 330×250, so doubling every u and v draws
    // fine through the same target corners.
    Picture coarse = noise(165, 125, 21);
    Picture fine = noise(330, 250, 22);
    struct Scene {
        const char* name;
        Quad quad;
    };
    const auto trapezoid = [](double w, double h) {
        return Quad{vertex(0, 0, 40.3, 20.1), vertex(w, 0, 250.7, 35.2), vertex(w, h, 280.4, 200.9),
                    vertex(0, h, 10.6, 180.3)};
    };
    const Scene scenes[] = {
        {"upright", parallelogram(165, 125, -3.3, 4.7, 1.6246, 0.0, 0.0, 1.5954)},
        {"turned", parallelogram(165, 125, 90.6, -30.2, 1.42, 0.7, -0.7, 1.42)},
        {"tilted", trapezoid(165, 125)},
    };
    for (const Scene& scene : scenes) {
        Quad doubled = scene.quad;
        for (MeshVertex& v : doubled) {
            v.u *= 2.0f;
            v.v *= 2.0f;
        }
        Picture alone(300, 220);
        draw(alone, coarse, {scene.quad});
        Picture fineAlone(300, 220);
        draw(fineAlone, fine, {doubled});
        // Shares run from 0 to 256, with 128 halfway. Each share is drawn on every path, and the
        // scalar result is kept as the reference.
        for (const int weight : {0, 1, 77, 128, 255, 256}) {
            Picture reference(300, 220);
            for (MapperPath path : kPaths) {
                Picture mixed(300, 220);
                RenderSurface surface;
                // Unlike draw, the surface has no options, mapPolygon gets no coverage buffer and
                // only kernelFlags, and finish is never called. The bytes are read straight after
                // mapping.
                ASSERT_TRUE(surface.create(mixed.bitmap(), 0));
                surface.path = path;
                // finer is passed by address in the last argument, so it must stay alive through
                // the call; as a local, it does.
                const KernelBitmap finer = fine.bitmap();
                ASSERT_TRUE(mapPolygon(surface, nullptr, coarse.bitmap(), scene.quad.data(), 4,
                                       surface.kernelFlags, {&finer, weight}));
                if (path == MapperPath::Scalar) {
                    reference = mixed;
                } else {
                    EXPECT_EQ(mixed.bytes, reference.bytes)
                        << scene.name << " share " << weight << " path " << int(path);
                }
            }
            if (weight == 0) {
                EXPECT_EQ(reference.bytes, alone.bytes) << scene.name;
            } else if (weight == 256) {
                EXPECT_EQ(reference.bytes, fineAlone.bytes) << scene.name;
            }
            // Edge pixels mix before their coverage does, which may round apart by one.
            int worst = 0;
            for (std::size_t i = 0; i < reference.bytes.size(); ++i) {
                const int expected =
                    (alone.bytes[i] * (256 - weight) + fineAlone.bytes[i] * weight + 128) >> 8;
                worst = std::max(worst, std::abs(reference.bytes[i] - expected));
            }
            EXPECT_LE(worst, 1) << scene.name << " share " << weight;
        }
    }
}

// Row blends of n samples at x0 + i dsx through planned groups of four where they can be planned
// (the rest one by one).
void blendThroughGroups(std::vector<std::int16_t>& out, int n, const std::uint8_t* row, int width,
                        std::int32_t x0, std::int32_t dsx) {
    // Output holds four int16 values per sample, so group i starts at out + 4i. A short last group
    // repeats its final position to fill xs: with n = 6, the second group has count 2 and xs =
    // x0+4d, x0+5d, x0+5d, x0+5d. Such a group still goes to the scalar routine with count 2.
    for (int i = 0; i < n; i += 4) {
        const int count = std::min(4, n - i);
        std::int32_t xs[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = x0 + (i + std::min(k, count - 1)) * dsx;
        }
        detail::RowBlendGroup group;
        // Only full groups that planRowBlendGroup accepts for this row width go through the AVX2
        // group routine. The rest are blended one sample at a time, starting at xs[0] and stepping
        // by dsx.
        if (count == 4 && detail::planRowBlendGroup(group, xs, width)) {
            detail::rowBlendGroupsAvx2(out.data() + 4 * i, 1, row, &group);
        } else {
            detail::rowBlendScalar(out.data() + 4 * i, count, row, xs[0], dsx);
        }
    }
}

// The inner loops straight, on positions no whole-picture scene reaches: random steps both ways,
// every length around the vector widths, top-down and bottom-up sources.
TEST(PolygonMapper, SpanLoopsAgreeOnRandomPositions) {
    // Positions are 16.16 fixed point: the high 16 bits pick the texel and the low bits give the
    // fraction. So y0 >> 16 below is a row index.
    const int w = 61;
    const int h = 37;
    const Picture picture = noise(w, h, 13);
    std::uint32_t seed = 5;
    // Same generator as noise. The result lies in [0, range), so range must be positive. Shifting
    // right by one first keeps the value non-negative after the cast.
    const auto random = [&seed](std::int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 1) % static_cast<std::uint32_t>(range));
    };
    const bool avx2 = availableMapperPath(MapperPath::Avx2) == MapperPath::Avx2;
    for (bool bottomUp : {false, true}) {
        // For bottom-up, src points at the last row in memory and pitch is negative, so row r sits
        // at src + r·pitch, going backwards.
        const std::uint8_t* src = picture.bytes.data() + (bottomUp ? (h - 1) * w * 4 : 0);
        const std::ptrdiff_t pitch = bottomUp ? -w * 4 : w * 4;
        for (int trial = 0; trial < 400; ++trial) {
            const int n = 1 + random(40);
            // Start and end inside [0, side - 2] so every position between is too.
            const std::int32_t x0 = random((w - 1) * 65536);
            const std::int32_t x1 = random((w - 1) * 65536);
            const std::int32_t y0 = random((h - 1) * 65536);
            // Every third trial keeps the span on one row, so dsy is 0 and the two-pass loops are
            // checked too.
            const std::int32_t y1 = trial % 3 == 0 ? y0 : random((h - 1) * 65536);
            // Division truncates toward zero, so the last sample, x0 + (n − 1)·dsx, never passes
            // x1 and stays inside the picture. A single sample gets step 0.
            const std::int32_t dsx = n > 1 ? (x1 - x0) / (n - 1) : 0;
            const std::int32_t dsy = n > 1 ? (y1 - y0) / (n - 1) : 0;
            std::vector<std::uint8_t> expected(4 * n), actual(4 * n);
            // The scalar span is the reference. The SSE2 span is always compared; AVX2 only where
            // it is available.
            detail::spanBgraScalar(expected.data(), n, src, pitch, x0, y0, dsx, dsy);
            detail::spanBgraSse2(actual.data(), n, src, pitch, x0, y0, dsx, dsy);
            ASSERT_EQ(actual, expected) << "sse2 span, trial " << trial;
            if (avx2) {
                detail::spanBgraAvx2(actual.data(), n, src, pitch, x0, y0, dsx, dsy);
                ASSERT_EQ(actual, expected) << "avx2 span, trial " << trial;
            }
            if (dsy == 0) {
                // Two passes: each row blended across, then the rows blended down.
                const std::uint8_t* row = src + (y0 >> 16) * pitch;
                std::vector<std::int16_t> top(4 * n), bottom(4 * n);
                detail::rowBlendScalar(top.data(), n, row, x0, dsx);
                detail::rowBlendScalar(bottom.data(), n, row + pitch, x0, dsx);
                detail::columnBlendScalar(actual.data(), n, top.data(), bottom.data(),
                                          detail::fraction7(y0));
                ASSERT_EQ(actual, expected) << "two passes, trial " << trial;
                if (avx2) {
                    std::vector<std::int16_t> vtop(4 * n), vbottom(4 * n);
                    detail::rowBlendAvx2(vtop.data(), n, row, x0, dsx);
                    detail::rowBlendAvx2(vbottom.data(), n, row + pitch, x0, dsx);
                    ASSERT_EQ(vtop, top) << "avx2 row blend, trial " << trial;
                    ASSERT_EQ(vbottom, bottom) << "avx2 row blend, trial " << trial;
                    detail::columnBlendAvx2(actual.data(), n, top.data(), bottom.data(),
                                            detail::fraction7(y0));
                    ASSERT_EQ(actual, expected) << "avx2 column blend, trial " << trial;
                    // blendThroughGroups overwrites vtop, so vtop is compared with the scalar top
                    // again.
                    blendThroughGroups(vtop, n, row, w, x0, dsx);
                    ASSERT_EQ(vtop, top) << "planned groups, trial " << trial;
                }
            }

            // Each sample gets its own random position, so the gather loops see no regular step.
            std::vector<std::int32_t> xs(n), ys(n);
            for (int i = 0; i < n; ++i) {
                xs[i] = random((w - 1) * 65536);
                ys[i] = random((h - 1) * 65536);
            }
            detail::sampleBgraScalar(expected.data(), n, src, pitch, xs.data(), ys.data());
            detail::sampleBgraSse2(actual.data(), n, src, pitch, xs.data(), ys.data());
            ASSERT_EQ(actual, expected) << "sse2 samples, trial " << trial;
            if (avx2) {
                detail::sampleBgraAvx2(actual.data(), n, src, pitch, xs.data(), ys.data());
                ASSERT_EQ(actual, expected) << "avx2 samples, trial " << trial;
            }
        }
    }
}

// Two levels' column passes mixed in one: every byte is the mix of the two levels' own column
// blends, for lengths around the vector width and shares from the least to the most.
TEST(PolygonMapper, MixedColumnBlendsMixEachLevelsBytes) {
    // Two-row pictures give each level one row pair. Positions start at 20000 with steps of 61000
    // and 87000. Even the 64-sample case ends at 20000 + 63·87000 = 5501000, which is texel 83,
    // and its neighbour 84 is inside the 90-wide row.
    const int w = 90;
    const Picture coarse = noise(w, 2, 31);
    const Picture fine = noise(w, 2, 32);
    struct Case {
        int n;
        int fy, finerFy;
        int weight;
    };
    // Each case pairs a length around the vector width with two vertical fractions in 0..127 and a
    // share from 1 to 255.
    const Case cases[] = {{1, 0, 127, 1},   {7, 64, 3, 77},    {8, 127, 0, 128},
                          {9, 5, 100, 255}, {23, 90, 45, 200}, {64, 33, 66, 13}};
    const bool avx2 = availableMapperPath(MapperPath::Avx2) == MapperPath::Avx2;
    for (const Case& c : cases) {
        // Row blends as the row pass makes them, at steps a level and its finer one take.
        const auto blends = [&c](const Picture& p, int row, std::int32_t step) {
            std::vector<std::int16_t> out(4 * static_cast<std::size_t>(c.n));
            detail::rowBlendScalar(out.data(), c.n, p.at(0, row), 20000, step);
            return out;
        };
        const auto top = blends(coarse, 0, 61000);
        const auto bottom = blends(coarse, 1, 61000);
        const auto finerTop = blends(fine, 0, 87000);
        const auto finerBottom = blends(fine, 1, 87000);
        const auto bytes = static_cast<std::size_t>(4 * c.n);
        std::vector<std::uint8_t> expected(bytes), finer(bytes), actual(bytes);
        // expected is built in steps: each level's column blend, then mixSamplesScalar mixes the
        // finer bytes into expected in place at the share. The one-pass columnBlendMix must match
        // that exactly.
        detail::columnBlendScalar(expected.data(), c.n, top.data(), bottom.data(), c.fy);
        detail::columnBlendScalar(finer.data(), c.n, finerTop.data(), finerBottom.data(),
                                  c.finerFy);
        detail::mixSamplesScalar(expected.data(), finer.data(), c.n, c.weight);
        const detail::ColumnRows level{top.data(), bottom.data(), c.fy};
        const detail::ColumnRows finerLevel{finerTop.data(), finerBottom.data(), c.finerFy};
        detail::columnBlendMixScalar(actual.data(), c.n, level, finerLevel, c.weight);
        EXPECT_EQ(actual, expected) << "n " << c.n << " share " << c.weight;
        if (avx2) {
            // Zeroing first means an AVX2 routine that writes nothing cannot pass on the scalar
            // bytes left behind.
            std::fill(actual.begin(), actual.end(), 0);
            detail::columnBlendMixAvx2(actual.data(), c.n, level, finerLevel, c.weight);
            EXPECT_EQ(actual, expected) << "avx2, n " << c.n << " share " << c.weight;
        }
    }
}

// Spans along one source row at every step the vector loop reads out of 16-pixel windows, on a
// picture fenced by unreadable pages: the windows stay within the texels the span itself needs.
TEST(PolygonMapper, RowSpansAgreeAndReadOnlyTheirOwnTexels) {
    // The fenced-page checks run only where AVX2 is available, since they exercise its windowed
    // loop directly.
    if (availableMapperPath(MapperPath::Avx2) != MapperPath::Avx2) {
        GTEST_SKIP() << "no AVX2";
    }
    const int w = 64;
    const int h = 4;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = static_cast<std::size_t>(w * h * 4);
    // The 64×4 picture takes 1024 bytes and must fit in the one readable page.
    ASSERT_LE(bytes, page);
    // Three pages are mapped, and then the first and last are made inaccessible. Any read before
    // or after the middle page stops the test with a signal instead of passing unnoticed.
    void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* base = static_cast<std::uint8_t*>(map);
    ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(base + 2 * page, page, PROT_NONE), 0);
    const Picture picture = noise(w, h, 21);
    std::uint32_t seed = 3;
    const auto random = [&seed](std::int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 1) % static_cast<std::uint32_t>(range));
    };
    for (const bool bottomUp : {false, true}) {
        // Top-down rows end at the upper fence; bottom-up rows start at the lower one.
        std::uint8_t* pixels = bottomUp ? base + page : base + 2 * page - bytes;
        std::memcpy(pixels, picture.bytes.data(), bytes);
        // For bottom-up, src is the last row in memory, so row 3, reached through the negative
        // pitch, is the one right after the lower fence.
        const std::uint8_t* src = bottomUp ? pixels + (h - 1) * w * 4 : pixels;
        const std::ptrdiff_t pitch = bottomUp ? -w * 4 : w * 4;
        for (int trial = 0; trial < 3000; ++trial) {
            // Steps from a quarter pixel to beyond the windowed loop's limit of 13/7.
            const std::int32_t dsx = 16384 + random(120000);
            // n is capped so the whole span fits in w − 2 = 62 pixels. At dsx = 65536 the bound is
            // 62, so n runs from 1 to 62; it never exceeds 70.
            const int n = 1 + random(std::min(70, static_cast<int>((w - 2) * 65536LL / dsx)));
            // room is the largest start that keeps the last sample at or before x = 62.0. That
            // sample's right neighbour, texel 63, is the row's last.
            const std::int64_t room = (w - 2) * 65536LL - static_cast<std::int64_t>(n - 1) * dsx;
            // Half the spans end on the last texel, on the fence.
            const std::int32_t x0 = static_cast<std::int32_t>(
                trial % 2 ? room : random(static_cast<std::int32_t>(room) + 1));
            // Picks row 1 or 2 plus a random fraction, and every third trial the largest fraction,
            // 65535. The row pair always stays within rows 1 to 3, and the pair 2–3 reaches the
            // row beside a fence.
            std::int32_t y0 =
                (h - 2) * 65536 + (trial % 3 == 0 ? 65535 : random(65536)) - random(2) * 65536;
            std::vector<std::uint8_t> expected(4 * n), actual(4 * n);
            detail::spanBgraScalar(expected.data(), n, src, pitch, x0, y0, dsx, 0);
            detail::spanBgraAvx2(actual.data(), n, src, pitch, x0, y0, dsx, 0);
            ASSERT_EQ(actual, expected) << "trial " << trial << " step " << dsx << " n " << n;
            // The two-pass loop reads one row at a time, under the same rule.
            const std::uint8_t* row = src + (y0 >> 16) * pitch;
            std::vector<std::int16_t> top(4 * n), bottom(4 * n);
            detail::rowBlendAvx2(top.data(), n, row, x0, dsx);
            detail::rowBlendAvx2(bottom.data(), n, row + pitch, x0, dsx);
            detail::columnBlendAvx2(actual.data(), n, top.data(), bottom.data(),
                                    detail::fraction7(y0));
            ASSERT_EQ(actual, expected) << "two passes, trial " << trial << " step " << dsx;
            std::vector<std::int16_t> grouped(4 * n);
            blendThroughGroups(grouped, n, row, w, x0, dsx);
            ASSERT_EQ(grouped, top) << "planned groups, trial " << trial << " step " << dsx;
            // A slightly turned picture: the span drifts across rows, up or down.
            const std::int32_t most = n > 1 ? 2 * 65536 / (n - 1) : 0;
            const std::int32_t dsy = std::clamp(random(8193) - 4096, -most, most);
            const std::int32_t drift = (n - 1) * dsy;
            // lowest and highest pick y0 so that both the first sample and the last, at y0 +
            // drift, fall in rows 0 to 2 with any fraction. This keeps every row pair inside the
            // picture.
            const std::int32_t lowest = std::max(0, -drift);
            const std::int32_t highest = (h - 2) * 65536 + 65535 - std::max(0, drift);
            y0 = lowest + random(highest - lowest + 1);
            detail::spanBgraScalar(expected.data(), n, src, pitch, x0, y0, dsx, dsy);
            // The rows ahead are only fetched, never read: even past the fence (the picture's
            // height further on) nothing faults and the bytes stay the same.
            const std::ptrdiff_t ahead = (trial % 4) * h * pitch / 2;
            detail::spanBgraAvx2(actual.data(), n, src, pitch, x0, y0, dsx, dsy, ahead);
            ASSERT_EQ(actual, expected) << "trial " << trial << " slope " << dsy << " n " << n;
        }
    }
    // Releases all three pages.
    munmap(map, 3 * page);
}

// Projective positions: the vector loop against the plain one, including rows whose divisor
// crosses zero (far outside, clamped) and pixels at the clamp limits.
TEST(PolygonMapper, ProjectivePositionsAgree) {
    // Fills the ProjectiveRow fields from a seeded uniform source. projectAvx2 is compared with
    // projectScalar on the return value and on every output position.
    if (availableMapperPath(MapperPath::Avx2) != MapperPath::Avx2) {
        GTEST_SKIP() << "no AVX2";
    }
    std::uint32_t seed = 9;
    // The top 24 bits of the state, divided by 2^24, give a value in [0, 1), which is then scaled
    // to [lo, hi).
    const auto uniform = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1 << 24);
    };
    for (int trial = 0; trial < 300; ++trial) {
        detail::ProjectiveRow row;
        row.h0 = uniform(0.5, 1.5);
        row.h3 = uniform(-0.3, 0.3);
        // Every fourth trial uses fixed values with x = 0, the case the comment on w describes.
        // The other trials are random.
        row.h6 = trial % 4 == 0 ? 0.125 : uniform(-0.002, 0.002);
        row.s = uniform(-40, 200);
        row.t = uniform(-40, 160);
        row.w = trial % 4 == 0 ? -2.5 : uniform(0.6, 1.4);  // w = 0 at dx = 20
        row.ox = trial % 4 == 0 ? 0.5 : uniform(-5, 5);
        row.width = 160;
        row.height = 120;
        const int x = trial % 4 == 0 ? 0 : static_cast<int>(uniform(-20, 100));
        // Lengths run from 1 to 70.
        const int n = 1 + trial % 70;
        std::vector<std::int32_t> xs(n), ys(n), vx(n), vy(n);
        const bool plain = detail::projectScalar(row, x, n, xs.data(), ys.data());
        const bool vector = detail::projectAvx2(row, x, n, vx.data(), vy.data());
        ASSERT_EQ(vector, plain) << "trial " << trial;
        ASSERT_EQ(vx, xs) << "trial " << trial;
        ASSERT_EQ(vy, ys) << "trial " << trial;
        // Besides agreeing, every x output must stay within −65536 to 160·65536 in 16.16 units,
        // even where the divisor crossed zero.
        for (int i = 0; i < n; ++i) {
            ASSERT_GE(xs[i], -65536);
            ASSERT_LE(xs[i], 160 * 65536);
        }
    }
}

// A cleared surface draws exactly as a fresh one, though its buffers still hold the old cells.
// Cells marked full are not stored until something reads them, and read as full before; a
// caller reading part of the row stores only the marks there.
TEST(KernelBuffer, MarkedCellsReadAsFullAndAreStoredWhenRead) {
    // Builds a 60×3 Work buffer. reach(1, 0, 60) comes before the direct write to row(1)[20] and
    // before the reads. After clear, reach is called again before the cells are read.
    const auto buffer = KernelBuffer::create(60, 3, KernelBufferKind::Work, 0);
    ASSERT_TRUE(buffer);
    buffer->reach(1, 0, 60);
    buffer->row(1)[20] = 7;
    buffer->markFull(1, 2, 10);
    // [2, 10) and [10, 15) meet at 10, so they count as one range, [2, 15).
    buffer->markFull(1, 10, 15);  // touching: one range
    for (const int lo : {30, 40, 45, 50}) {
        buffer->markFull(1, lo, lo + 3);  // apart: five ranges, one more than are kept
    }
    // full lists the marked ranges as half-open intervals. Every other cell reads 0, except cell
    // 20, which holds the 7 written directly.
    const auto full = [](int x) {
        return (x >= 2 && x < 15) || (x >= 30 && x < 33) || (x >= 40 && x < 43) ||
               (x >= 45 && x < 48) || (x >= 50 && x < 53);
    };
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(buffer->cell(x, 1), full(x) ? KernelBuffer::kFullCoverage : x == 20 ? 7 : 0) << x;
    }
    // Asking for cells 41 to 46 stores the marks that reach into that range, so cells 42 and 45
    // read full. Cell 31, in [30, 33), stays only marked.
    const std::uint16_t* cells = buffer->rowFor(1, 41, 46);
    EXPECT_EQ(cells[42], KernelBuffer::kFullCoverage);
    EXPECT_EQ(cells[45], KernelBuffer::kFullCoverage);
    EXPECT_EQ(cells[31], 0);  // not asked for: still only marked
    // row(1) with no range stores every pending mark, so the raw cells now equal what cell()
    // reported.
    cells = buffer->row(1);
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(cells[x], full(x) ? KernelBuffer::kFullCoverage : x == 20 ? 7 : 0) << x;
    }
    // A whole-row mark is followed by clear. Afterwards the cells read 0, so clear drops pending
    // marks as well as stored ones.
    buffer->markFull(1, 0, 60);
    buffer->clear();
    buffer->reach(1, 0, 60);
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(buffer->cell(x, 1), 0) << x;
    }
}

TEST(PolygonMapper, ClearedSurfaceDrawsAsAFreshOne) {
    // The reused surface first draws a different scene into a scratch target, is cleared, is
    // pointed back at reused, and then draws the second scene. Its bytes must equal a fresh draw
    // of the second scene alone.
    Picture source = noise(90, 70, 31);
    const std::vector<Quad> first = tiltedCells(120, 90);
    const std::vector<Quad> second = {parallelogram(90, 70, 30.6, 11.2, 0.7, 0.3, -0.25, 0.8),
                                      parallelogram(90, 70, -20.3, 40.9, 0.5, 0.0, 0.0, 0.6)};
    const std::uint32_t options = RenderSurface::kOptionAlpha | RenderSurface::kOptionCoverage;
    Picture fresh = noise(120, 90, 6);
    Picture reused = fresh;
    draw(fresh, source, second, {.options = options});

    RenderSurface surface;
    ASSERT_TRUE(surface.create(reused.bitmap(), options));
    Picture scratch(120, 90);
    KernelBitmap other = scratch.bitmap();
    surface.destination = other;
    // This loop passes surface.kernelFlags alone, without the 0x20 that draw adds for the fresh
    // drawing, and identical bytes are still expected.
    for (const Quad& q : first) {
        ASSERT_TRUE(mapPolygon(surface, surface.coverage.get(), source.bitmap(), q.data(), 4,
                               surface.kernelFlags));
    }
    surface.clear();
    surface.destination = reused.bitmap();
    for (const Quad& q : second) {
        ASSERT_TRUE(mapPolygon(surface, surface.coverage.get(), source.bitmap(), q.data(), 4,
                               surface.kernelFlags));
    }
    surface.finish();
    EXPECT_EQ(reused.bytes, fresh.bytes);
    // The coverage and work buffers must agree everywhere, and must hold over 2000 full cells.
    // Both must be 0 wherever a pixel lies outside both second-scene quads, so nothing of the
    // first scene's cells remains.
    int covered = 0;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            EXPECT_EQ(surface.coverage->cell(x, y), surface.work->cell(x, y));
            covered += surface.work->cell(x, y) == KernelBuffer::kFullCoverage;
            const bool outside = squareOutside(second[0], x, y) && squareOutside(second[1], x, y);
            if (outside) {
                ASSERT_EQ(surface.work->cell(x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(covered, 2000);
}

TEST(PolygonMapper, FinishingWritesCoverageAsAlpha) {
    Picture source(4, 4);
    source.fill(0xFFFFFFFFu);
    // dest starts all zero, so its alpha and colour come only from the draw.
    Picture dest(10, 4);
    // Covers columns 2..5 fully, column 6 by a quarter.
    draw(dest, source, {parallelogram(4, 4, 2.0, 0.0, 1.0625, 0, 0, 1)},
         {.options = RenderSurface::kOptionAlpha | RenderSurface::kOptionCoverage});
    // The quad spans x from 2 to 2 + 4·1.0625 = 6.25. So column 1 stays at alpha 0, column 3 is
    // full, and column 6 gets a quarter: 32·255 >> 7 = 63. Colour 255 at a quarter rounds to 64.
    EXPECT_EQ(dest.at(1, 2)[3], 0);
    EXPECT_EQ(dest.at(3, 2)[3], 255);
    EXPECT_EQ(dest.at(6, 2)[3], 32 * 255 >> 7);
    EXPECT_EQ(dest.at(6, 2)[0], 64);  // a quarter of white over black
}

TEST(PolygonMapper, Yuy2PicturesMapToo) {
    // YUY2 pictures use 2 bytes per pixel. The identity draw must copy bytes exactly, and the
    // shifted draw must keep the two bytes of every wholly outside pixel while changing something.
    Picture source = noise(40, 12, 17, KernelLayout::Yuy2);
    Picture dest(40, 12, KernelLayout::Yuy2);
    draw(dest, source, {parallelogram(40, 12, 0, 0, 1, 0, 0, 1)});
    EXPECT_EQ(dest.bytes, source.bytes);

    Picture shifted = noise(60, 20, 2, KernelLayout::Yuy2);
    const Picture before = shifted;
    const Quad q = parallelogram(40, 12, 10.5, 4.25, 0.9, 0.1, 0, 1);
    draw(shifted, source, {q});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (squareOutside(q, x, y)) {
                ASSERT_TRUE(std::equal(shifted.at(x, y), shifted.at(x, y) + 2, before.at(x, y)));
            }
        }
    }
    EXPECT_NE(shifted.bytes, before.bytes);
}

TEST(PolygonMapper, UnusableInputsDrawNothing) {
    // Each refused call returns false and writes nothing: a YUY2 source into a BGRA target, a
    // vertex count of 5, a NaN corner, and a source without pixels. Afterwards every destination
    // byte is still 0, and create refuses a bitmap that has no pixels.
    Picture source = noise(8, 8, 1);
    Picture yuy2 = noise(8, 8, 1, KernelLayout::Yuy2);
    Picture dest(16, 16);
    RenderSurface surface;
    ASSERT_TRUE(surface.create(dest.bitmap(), 0));
    Quad q = parallelogram(8, 8, 1, 1, 1, 0, 0, 1);
    EXPECT_FALSE(mapPolygon(surface, nullptr, yuy2.bitmap(), q.data(), 4, 0x20));
    EXPECT_FALSE(mapPolygon(surface, nullptr, source.bitmap(), q.data(), 5, 0x20));
    q[2].x = std::nanf("");
    EXPECT_FALSE(mapPolygon(surface, nullptr, source.bitmap(), q.data(), 4, 0x20));
    KernelBitmap noPixels = source.bitmap();
    noPixels.pixels = nullptr;
    EXPECT_FALSE(mapPolygon(surface, nullptr, noPixels, q.data(), 4, 0x20));
    EXPECT_EQ(std::count(dest.bytes.begin(), dest.bytes.end(), 0),
              static_cast<long>(dest.bytes.size()));
    RenderSurface empty;
    EXPECT_FALSE(empty.create(noPixels, 0));
}

}  // namespace
}  // namespace pm
