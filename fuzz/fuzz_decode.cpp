// The reading of an image back into a project. The input is bank1.bin (its first 2048 bytes,
// the checksum set right so that the rest is reached) followed by bank2.bin. Every image the
// decoder accepts must give documents that compile to exactly the same bytes.
#include "fuzz_check.h"
#include "image/image.h"
#include "image/image_decode.h"
#include "image/image_types.h"
#include "image/le_bytes.h"
#include "image/pack.h"
#include "image/recovery.h"
#include "test_support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& project() {
    static kt::TempDir dir;
    return dir.path();
}

// Plain writes: the whole-or-nothing writer's flush to the disk would take most of the time.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kt::Param_Device_Size)
        return 0;
    kt::TParam_Device record{};
    std::copy(data, data + kt::Param_Device_Size, record.begin());
    kt::le::put_u32(record, kt::pd::Checksum, kt::Param_Device_Checksum(record));
    const std::vector<std::uint8_t> bank1(record.begin(), record.end());
    const std::vector<std::uint8_t> bank2(data + kt::Param_Device_Size, data + size);

    const kt::Result<kt::DecodedImage> decoded = kt::Decode_Image(bank1, bank2);
    if (!decoded)
        return 0;

    const fs::path& dir = project();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path(), ec);
    fs::create_directories(dir / "Certificates");
    for (const auto& [relative, bytes] : kt::recovered_files(*decoded))
        write(dir / relative, bytes);
    const kt::Result<kt::Image> again = kt::Compile_Image(dir);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->bank1 == bank1);
    FUZZ_CHECK(again->bank2 == bank2);
    return 0;
}
