#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "image/image.h"
#include "image/le_bytes.h"
#include "image/pack.h"
#include "image/readers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kt {

namespace fs = std::filesystem;

namespace {

// A document that does not exist is skipped; a directory of the same name is no document.
bool document_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

// The bytes of one document; the document parsed in place points into them. The buffer only
// grows and is not zero-filled, since the file's bytes overwrite it.
class DocumentBytes {
public:
    char* data() { return bytes_.get(); }
    std::string_view view() const { return {bytes_.get(), size_}; }

    void resize_for_overwrite(std::size_t size) {
        if (size > capacity_ || !bytes_) {
            capacity_ = std::max<std::size_t>(size, 1); // never a null buffer, even for an empty file
            bytes_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
        size_ = size;
    }
    void assign(std::string_view text) {
        resize_for_overwrite(text.size());
        std::copy(text.begin(), text.end(), bytes_.get());
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Reads a file of at most `max_bytes` bytes into `text` with one read of its size; the large
// table documents are the biggest part of a compile's input.
Status read_whole(const fs::path& path, std::size_t max_bytes, DocumentBytes& text) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > max_bytes)
        return too_large(path, size, max_bytes);
    std::FILE* f = ec ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) {
        Result<std::string> bytes = read_file(path, max_bytes); // for the reason of the failure
        if (!bytes)
            return bytes.error();
        text.assign(*bytes);
        return Status::success();
    }
    text.resize_for_overwrite(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(text.data(), 1, text.view().size(), f);
    const bool more = got == text.view().size() && std::fgetc(f) != EOF;
    std::fclose(f);
    if (got != text.view().size() || more) { // the file changed while it was read: read it the slow way
        Result<std::string> bytes = read_file(path, max_bytes);
        if (!bytes)
            return bytes.error();
        text.assign(*bytes);
    }
    return Status::success();
}

// Reads the document's bytes into `text` when it exists; `loaded` tells whether it did.
Status read_if_present(DocumentBytes& text, const fs::path& path, std::size_t max_bytes, bool& loaded) {
    loaded = document_exists(path);
    if (!loaded)
        return Status::success();
    return read_whole(path, max_bytes, text);
}

} // namespace

Result<Image> Compile_Image(const fs::path& project_dir) {
    std::error_code ec;
    if (!fs::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};

    // Every compile starts from the defaults, so nothing of an earlier one remains.
    auto state = std::make_unique<ImageState>();
    Init_Param_Device(state->Param_Device);
    Init_MQTT_Conf(state->MQTT_Conf);
    Init_ModbusTCPM_Access(state->ModbusTCPM_Access);

    DocumentBytes text;
    bool loaded = false;

    // The parameters first: the topic and access readers depend on the working mode. The
    // parameter document is small and read by name, element by element, from its tree; the
    // table documents, the bulk of the input, are read in a single pass without a tree.
    if (Status s = read_if_present(text, project_dir / ParGen_File, ParGen_Max_Bytes, loaded); !s)
        return s.error();
    if (loaded) {
        pugi::xml_document doc;
        if (Status s = load_xml_inplace(doc, text.data(), text.view().size(), ParGen_File); !s)
            return s.error();
        if (Status s = Read_ParGen(root_element(doc), project_dir, *state); !s)
            return s.error();
    }

    // The topics, then the block offsets of every text (also without a topic document).
    if (Status s = read_if_present(text, project_dir / MQTT_Set_Topic_File, MQTT_Set_Topic_Max_Bytes, loaded);
        !s)
        return s.error();
    if (loaded)
        if (Status s = Read_MQTT_Set_Topic(text.view(), state->MQTT_Conf); !s)
            return s.error();
    const std::uint64_t block_length = Assign_MQTT_Offsets(state->MQTT_Conf);

    // The access table; its entry count lies inside the checksummed record.
    if (Status s = read_if_present(text, project_dir / ModbusTCPM_SetAccess_File,
                                   ModbusTCPM_SetAccess_Max_Bytes, loaded);
        !s)
        return s.error();
    if (loaded)
        if (Status s = Read_ModbusTCPM_SetAccess(text.view(), state->MQTT_Conf.mode(), *state); !s)
            return s.error();
    le::put_u32(state->Param_Device, pd::Access_Count, state->Access_Count);

    if (block_length > MQTT_Block_Capacity)
        return Error{"The MQTT configuration needs " + std::to_string(block_length) +
                     " bytes, but bank 2 has room for " + std::to_string(MQTT_Block_Capacity) +
                     " bytes after the access table; shorten the certificates, topics or templates."};

    Image image;
    image.access_entries = state->Access_Count;
    image.publish_topics = state->MQTT_Conf.Publish_Data.size();
    image.subscribe_topics = state->MQTT_Conf.Topic_Filters.size();

    // Bank 2: the access table followed by the MQTT block.
    le::put_u32(state->Param_Device, pd::Bank2_Address, Bank2_Base);
    image.bank2.assign(Access_Table_Size + static_cast<std::size_t>(block_length), 0);
    std::size_t bank2_len = Pack_ModbusTCPM_Access(state->ModbusTCPM_Access, 0, image.bank2);
    const std::uint32_t mqtt_base = Bank2_Base + static_cast<std::uint32_t>(bank2_len);
    le::put_u32(state->Param_Device, pd::MQTT_Address, mqtt_base);
    bool offsets_agree = false;
    bank2_len = Pack_MQTT_Conf(state->MQTT_Conf, mqtt_base, bank2_len, image.bank2, &offsets_agree);
    if (!offsets_agree || bank2_len != image.bank2.size())
        return Error{
            "Internal error: the MQTT block was not packed where its offsets say; nothing was written."};

    // Bank 1 with its checksum, after every value inside it is stored.
    image.bank1.assign(Param_Device_Size, 0);
    Pack_Param_Device(state->Param_Device, 0, image.bank1);
    return image;
}

Status Write_Banks(const Image& image, const fs::path& project_dir) {
    const fs::path bin = project_dir / Bin_Folder;
    std::error_code ec;
    if (!fs::is_directory(bin, ec))
        return Error{"The folder \"" + path_text(bin) +
                     "\" does not exist, so the bank files were not written; create it or open the project "
                     "again."};
    const fs::path bank1 = bin / Bank1_File;
    const fs::path bank2 = bin / Bank2_File;
    auto bytes = [](const std::vector<std::uint8_t>& v) {
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
    };
    return write_files_atomic(
        {FileContent{bank1, bytes(image.bank1)}, FileContent{bank2, bytes(image.bank2)}});
}

} // namespace kt
