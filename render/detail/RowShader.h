#pragma once

#include <cstdint>

#include "render/KernelBitmap.h"
#include "render/KernelBuffer.h"
#include "render/detail/LevelSampler.h"
#include "render/detail/MapperKernels.h"
#include "render/detail/MapperScratch.h"

namespace pm::detail {

// A finer level mixed into every sample of the source level: its sampler and its share in 256ths.
struct FinerSampler {
    LevelSampler& sampler;
    int weight;
};

// Draws the covered pixels of one destination row. The coverage walk hands it runs of equal
// coverage left to right; finish() then draws them, sampling whole runs with the vector loops.
class RowShader {
public:
    RowShader(LevelSampler& level, const FinerSampler* finer, const KernelBitmap& dest, int row,
              KernelBuffer& work, KernelBuffer* coverage, const Kernels& kernels,
              MapperScratch& scratch);

    RowShader(const RowShader&) = delete;
    RowShader& operator=(const RowShader&) = delete;

    // Pixels [x0, x1) each covered q / kFull by the polygon (kFull: fully inside).
    void run(int x0, int x1, int q);

    void finish();

private:
    // Pixels [x0, x1) fully inside the polygon: overwritten where nothing covered them yet.
    void fullRun(int x0, int x1);

    // Pixels [x0, x1) covered q each, blended against what earlier polygons covered.
    void blendRun(int x0, int x1, int q);

    // Neighbouring runs, each pixel blended by its run's coverage.
    void blendRuns(const MapperScratch::Run* runs, std::size_t count);

    // sample: the pixel's 32-bit sample (unused for Yuy2).
    void blendPixel(int x, int q, std::uint32_t sample);

    void writeYuy2(int x0, int x1);

    // The 32-bit samples of pixels [x0, x1), written from out onwards: the level's, with the
    // finer level's share mixed in.
    void writeRun(std::uint8_t* out, int x0, int x1);

    // writeRun() where both levels draw the row in two passes: their column passes mixed in one,
    // the pixels only one of them (or neither) draws that way sampled in one pass.
    bool writeMixedColumns(std::uint8_t* out, int x0, int x1);

    // Both levels' samples of pixels [x0, x1), mixed; `onePass` for affine mappings only.
    void writeMixed(std::uint8_t* out, int x0, int x1, bool onePass);

    LevelSampler& m_level;
    const FinerSampler* m_finer;
    std::uint8_t* m_dest;
    bool m_bgra;
    int m_row;
    KernelBuffer& m_workBuffer;
    KernelBuffer* m_coverageBuffer;
    const Kernels& m_kernels;
    MapperScratch& m_scratch;
    KernelBuffer::Extent m_old;
    std::uint16_t* m_work = nullptr;
    std::uint16_t* m_coverage = nullptr;
    const std::uint32_t* m_rowSamples = nullptr;  // the samples of the whole row, when short
    int m_rowBase = 0;
};

}  // namespace pm::detail
