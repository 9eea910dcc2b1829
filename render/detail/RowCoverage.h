#pragma once

#include <array>
#include <utility>

#include "render/Mesh.h"

namespace pm::detail {

class RowShader;

// Exact area coverage of one pixel row by a polygon: every edge adds the signed area it cuts off
// into an accumulation row, whose running sum is the coverage. Only the columns an edge crosses
// are walked; between them the coverage is constant.
class RowCoverage {
public:
    RowCoverage(double* acc, int width) : m_acc(acc), m_width(width) {}

    // An edge from (xa, ya) to (xb, yb), ya < yb in row-local units (0 to 1), dir +1 downwards.
    void addEdge(double xa, double ya, double xb, double yb, double dir);

    // Walks the row, handing the shader its covered pixels as runs of equal coverage.
    void emit(RowShader& shader);

private:
    static int quantize(double coverage);

    void span(int lo, int hi);

    // The signed area an edge piece from x = xa (top) to x = xb (bottom), d high, cuts off.
    void accumulate(double xa, double xb, double d);

    double* m_acc;
    int m_width;
    std::array<std::pair<int, int>, 24> m_spans{};
    int m_count = 0;
};

struct Edge {
    double xTop, yTop, xBottom, yBottom;
    double dir;
    double slope;
};

// Edges with their upper end first, so that two polygons sharing an edge compute it alike.
// Level edges cover nothing and are left out. Returns how many there are.
int setUpEdges(const MeshVertex* vertices, int count, std::array<Edge, 4>& edges);

// Adds what each edge covers of the frame row starting at y0.
void coverRow(RowCoverage& rowCoverage, const std::array<Edge, 4>& edges, int edgeCount, double y0);

}  // namespace pm::detail
