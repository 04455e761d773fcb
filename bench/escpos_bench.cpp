// The virtual printer's decoder and renderer on long streams, in bytes per second: the
// program's own streams repeated, plain text, a byte stream that is all commands, and images.
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/render/modelled_renderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr size_t kPiece = 4096; // what the printer reads at a time

Bytes Repeated(const Bytes& part, size_t size) {
    Bytes stream;
    while (stream.size() < size) {
        stream += part;
    }
    return stream;
}

// The test print and the chart, each ended by a cut: what printer-test sends.
Bytes ProgramStreams(size_t size) {
    return Repeated(StreamOf(&CommandSet::PrintTestPage) + StreamOf(&CommandSet::CutPaper) +
                        StreamOf(&CommandSet::PrintCodePage),
                    size);
}

Bytes TextLines(size_t size) {
    Bytes receipt;
    for (int line = 0; line < 40; ++line) {
        receipt += "Item " + std::to_string(line) + " ....................... 12.34 EUR\n";
    }
    return Repeated(receipt + Hex("1D 56 42 18"), size);
}

void Decode(benchmark::State& state, const Bytes& stream) {
    std::vector<Event> events;
    for (auto _ : state) {
        EscPosDecoder decoder;
        size_t count = 0;
        for (size_t at = 0; at < stream.size(); at += kPiece) {
            events.clear();
            decoder.Feed(std::string_view(stream).substr(at, kPiece), events);
            count += events.size();
        }
        count += decoder.Finish().size();
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_DecodeProgramStreams(benchmark::State& state) {
    Decode(state, ProgramStreams(8 << 20));
}
void BM_DecodeTextLines(benchmark::State& state) {
    Decode(state, TextLines(8 << 20));
}
void BM_DecodeOneLongTextRun(benchmark::State& state) {
    Decode(state, Bytes(8 << 20, 'W'));
}
void BM_DecodeOnlyCommands(benchmark::State& state) {
    Decode(state, Repeated(Hex("1B 21 00 0A 1B 64 01 0D"), 8 << 20));
}
// Logos as raster images, 576 x 200 dots each (14,400 bytes of image data).
void BM_DecodeRasterImages(benchmark::State& state) {
    const Bytes logo = Hex("1D 76 30 00 48 00 C8 00") + Bytes(72 * 200, '\x1B');
    Decode(state, Repeated(logo + "Thank you\n", 8 << 20));
}

// Events decoded beforehand; each receipt (up to a cut) becomes an image as for a preview.
void Render(benchmark::State& state, const Bytes& stream) {
    const std::vector<Event> events = DecodeStream(stream);
    for (auto _ : state) {
        ModelledRenderer renderer;
        int receipts = 0;
        for (const Event& event : events) {
            receipts += renderer.Apply(event).has_value();
        }
        benchmark::DoNotOptimize(receipts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_RenderProgramStreams(benchmark::State& state) {
    Render(state, ProgramStreams(2 << 20));
}
void BM_RenderTextLines(benchmark::State& state) {
    Render(state, TextLines(2 << 20));
}

void BM_TraceProgramStreams(benchmark::State& state) {
    const Bytes stream = ProgramStreams(2 << 20);
    const std::vector<Event> events = DecodeStream(stream);
    for (auto _ : state) {
        size_t length = 0;
        for (const Event& event : events) {
            length += TraceLine(event).size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// One receipt of the chart, encoded as the PNG the printer writes.
void BM_PreviewPngOfTheChart(benchmark::State& state) {
    ModelledRenderer renderer;
    QImage image;
    for (const Event& event : DecodeStream(StreamOf(&CommandSet::PrintCodePage))) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            image = receipt->image;
        }
    }
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.size());
    }
}

BENCHMARK(BM_DecodeProgramStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOneLongTextRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnlyCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRasterImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderProgramStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceProgramStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPngOfTheChart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the glyphs need fonts, not a display
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
