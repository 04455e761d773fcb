// SPDX-License-Identifier: MIT
// Replays the ESC/POS fuzz corpus through the fuzz target's checks, without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // Called once before any input, as libFuzzer does, so that the target's QGuiApplication exists
    // for every file replayed.
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes; an empty file becomes an empty input, which the
        // target still checks.
        const std::string data{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ++count;
    }
    std::printf("replayed %d inputs\n", count);
    // A failed check aborts the run, so reaching here means every input passed; an empty directory
    // exits with 1.
    return count > 0 ? 0 : 1;
}
