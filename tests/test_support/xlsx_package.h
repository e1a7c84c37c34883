#pragma once

#include "test_support/temp_dir.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Small workbooks made part by part, the way spreadsheet programs lay them out, for the tests
// of the workbook reader: shared strings, styles with number formats, sheets in any order.
namespace kt::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

/// A zip archive of `parts` (name, bytes), compressed; empty when libzip fails.
inline std::string zip_archive(const Parts& parts) {
    const TempDir dir;
    const std::string file = (dir.path() / "book.zip").string();
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline const char* Main_Ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* Rel_Ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* Pkg_Rel_Ns = "http://schemas.openxmlformats.org/package/2006/relationships";

/// One worksheet: its name and the XML inside <sheetData>.
struct SheetXml {
    std::string name;
    std::string data;
    std::string state = "visible";
};

/// The parts of a workbook with `sheets` (their parts listed in reverse, so that only the
/// workbook tells their order), `shared` as the shared strings and `styles_xml` inside
/// <styleSheet>.
inline Parts
workbook_parts(const std::vector<SheetXml>& sheets, const std::vector<std::string>& shared = {},
               const std::string& styles_xml = "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>") {
    Parts parts;
    parts.push_back({"_rels/.rels", std::string("<Relationships xmlns=\"") + Pkg_Rel_Ns +
                                        "\"><Relationship Id=\"rId1\" Type=\"" + Rel_Ns +
                                        "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    std::string list;
    std::string rels = std::string("<Relationships xmlns=\"") + Pkg_Rel_Ns + "\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 10);
        const std::string part = "worksheets/sheet" + std::to_string(sheets.size() - i) + ".xml";
        list += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" state=\"" +
                sheets[i].state + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + Rel_Ns + "/worksheet\" Target=\"" + part + "\"/>";
        parts.push_back({"xl/" + part, std::string("<worksheet xmlns=\"") + Main_Ns + "\"><sheetData>" +
                                           sheets[i].data + "</sheetData></worksheet>"});
    }
    rels += "<Relationship Id=\"rId1\" Type=\"" + std::string(Rel_Ns) +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId2\" Type=\"" + Rel_Ns +
            "/styles\" Target=\"/xl/styles.xml\"/></Relationships>";
    parts.push_back({"xl/_rels/workbook.xml.rels", rels});
    parts.push_back({"xl/workbook.xml", std::string("<workbook xmlns=\"") + Main_Ns + "\" xmlns:r=\"" +
                                            Rel_Ns + "\"><sheets>" + list + "</sheets></workbook>"});
    std::string sst = std::string("<sst xmlns=\"") + Main_Ns + "\">";
    for (const std::string& s : shared)
        sst += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
    parts.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
    parts.push_back({"xl/styles.xml",
                     std::string("<styleSheet xmlns=\"") + Main_Ns + "\">" + styles_xml + "</styleSheet>"});
    return parts;
}

/// A row of inline-string cells from column A: <row r="N"><c r="A1" t="inlineStr">...
inline std::string inline_row(int row, const std::vector<std::string>& texts) {
    std::string xml = "<row r=\"" + std::to_string(row) + "\">";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        std::string ref(1, static_cast<char>('A' + i));
        xml +=
            "<c r=\"" + ref + std::to_string(row) + "\" t=\"inlineStr\"><is><t>" + texts[i] + "</t></is></c>";
    }
    return xml + "</row>";
}

} // namespace kt::test

namespace kt::test {

/// The bytes of the part `name` of a zip archive; empty when there is none.
inline std::string zip_part(const std::string& archive_bytes, const std::string& name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return {};
    }
    std::string out;
    if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(file);
    }
    zip_discard(archive);
    return out;
}

} // namespace kt::test
