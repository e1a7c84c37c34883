// A whole compile of a project folder (the full test project) whose server certificate is
// the input.
#include "fuzz_check.h"
#include "image/image.h"
#include "image/image_types.h"
#include "image/pack.h"
#include "test_support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const fs::path& project() {
    static kt::TempDir dir;
    static const bool copied = [] {
        fs::copy(KT_FULL_PROJECT, dir.path(), fs::copy_options::recursive);
        return true;
    }();
    (void)copied;
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = project();
    {
        // A plain write: the whole-or-nothing writer's flush to the disk would take most of the time.
        std::ofstream out(dir / "Certificates" / "server.pem", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    const kt::Result<kt::Image> image = kt::Compile_Image(dir);
    if (!image)
        return 0;
    FUZZ_CHECK(image->bank1.size() == kt::Param_Device_Size);
    FUZZ_CHECK(image->bank2.size() > kt::Access_Table_Size && image->bank2.size() <= kt::Bank2_Capacity);
    return 0;
}
