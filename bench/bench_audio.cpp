// Decoding and converting a project's sound for an exporter: a five-minute 44.1 kHz stereo MP3
// to 48 kHz 16-bit stereo, as a multiple of real time, beside the ffmpeg tool decoding the same
// file to nowhere in the same run. And the Audio Properties trimmer's outline of a ten-minute
// sound, from opening the file to the last peak (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioDecoder.h"
#include "audio/SoundTrack.h"
#include "audio/Waveform.h"

namespace {

// Length in seconds of the five-minute test sound, matching its d=300. Each x_realtime counter is
// kSeconds times the iteration count as a rate over elapsed time, so 3 iterations in 6 s report
// 150 times real time.
constexpr double kSeconds = 300.0;

// The test sound, made once per run with the ffmpeg tool and removed at exit.
class Fixture {
public:
    Fixture() {
        // The random number in the folder name keeps two runs at once from sharing, and then
        // removing, each other's folder.
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path() /
                   ("pictomove-bench-audio-" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
        m_mp3 = (m_folder / "five-minutes.mp3").string();
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "\"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t)|0.3*sin(2*PI*554*t)+0.1*random(0):"
            "s=44100:d=300\" -c:a libmp3lame -b:a 192k \"" +
            m_mp3 + "\" </dev/null";
        // The sound counts as made only when the ffmpeg command returns zero; every benchmark
        // skips with an error otherwise.
        m_ok = std::system(command.c_str()) == 0;
        m_long = (m_folder / "ten-minutes.mp3").string();
        const std::string longer =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "\"aevalsrc=0.3*sin(2*PI*440*t)*sin(PI*t/7)|0.3*sin(2*PI*554*t):s=44100:d=600\" "
            "-c:a libmp3lame -b:a 192k \"" +
            m_long + "\" </dev/null";
        // Because of the short-circuit, the ten-minute sound is not made at all when the first
        // command failed.
        m_ok = m_ok && std::system(longer.c_str()) == 0;
    }
    ~Fixture() {
        // The error_code overload keeps the destructor from throwing when the folder cannot be
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    bool ok() const { return m_ok; }
    const std::string& mp3() const { return m_mp3; }
    const std::string& tenMinutes() const { return m_long; }

private:
    std::filesystem::path m_folder;
    std::string m_mp3;
    std::string m_long;
    bool m_ok = false;
};

const Fixture& fixture() {
    // The function-local static is built on the first call only, so the sounds are made just once
    // and only when a benchmark asks for them, and removed at program exit.
    static Fixture f;
    return f;
}

void BM_SoundTrackMp3To48k16Stereo(benchmark::State& state) {
    if (!fixture().ok()) {
        state.SkipWithError("ffmpeg could not make the test sound");
        return;
    }
    // Each read asks for 4800 frames, a tenth of a second at 48 kHz; the buffer holds two samples
    // per frame.
    const std::size_t block = 4800;
    std::vector<std::int16_t> out(block * 2);
    for (auto _ : state) {
        pm::SoundTrack track;
        if (!track.open(fixture().mp3()).ok()) {
            state.SkipWithError("could not open the test sound");
            return;
        }
        // The number of 48 kHz frames in the track, taking the duration in seconds: 300 s gives
        // 14,400,000 frames, read in 3000 blocks.
        const auto total = static_cast<std::int64_t>(track.duration() * 48000.0);
        for (std::int64_t p = 0; p < total; p += static_cast<std::int64_t>(block)) {
            track.readSamples({{48000, 2, 16}, block, out.data(), p}, true);
            // Keeps the compiler from dropping the reads whose output is never used.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeOnlyMp3(benchmark::State& state) {
    if (!fixture().ok()) {
        state.SkipWithError("ffmpeg could not make the test sound");
        return;
    }
    std::vector<std::int16_t> out(4096 * 2);
    for (auto _ : state) {
        pm::AudioDecoder decoder;
        decoder.open(fixture().mp3());
        // Stops at the first read that returns fewer than 4096 frames, at the end of the sound or
        // on a failure.
        while (decoder.read(out.data(), 4096) == 4096) {
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FfmpegToolNullOutput(benchmark::State& state) {
    if (!fixture().ok()) {
        state.SkipWithError("ffmpeg could not make the test sound");
        return;
    }
    // A single thread and a null output, so ffmpeg only decodes, on one core like the decoder
    // above.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i \"" +
                                fixture().mp3() + "\" -f null - </dev/null";
    for (auto _ : state) {
        // Each iteration starts a new process, so ffmpeg's own start-up is part of its time.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WaveformTenMinutesMp3(benchmark::State& state) {
    if (!fixture().ok()) {
        state.SkipWithError("ffmpeg could not make the test sound");
        return;
    }
    const std::atomic<bool> going{false};
    for (auto _ : state) {
        pm::AudioDecoder decoder;
        if (!decoder.open(fixture().tenMinutes()).ok()) {
            state.SkipWithError("could not open the test sound");
            return;
        }
        // The sound's length in frames at the decoder's own rate.
        const auto frames = static_cast<long long>(decoder.duration() * decoder.format().rate);
        benchmark::DoNotOptimize(pm::computeWaveform(decoder, frames, 4096, going));
    }
}

}  // namespace

// Real time rather than CPU time, so work done in other threads or in the ffmpeg process counts;
// three iterations keep the long runs short.
BENCHMARK(BM_WaveformTenMinutesMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoundTrackMp3To48k16Stereo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_DecodeOnlyMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegToolNullOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
