// "ParGen.xml": load, panel layout, validation, and a save that loads back to the same values.
#include "common/xml.h"
#include "fuzz_check.h"
#include "params/pargen_document.h"
#include "params/pargen_layout.h"
#include "params/pargen_validation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each input is tried once as the text of the parameter document; the checks below run only on
// what loads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    // Text that does not load as XML is passed over, so only the layout, validation and save
    // stages are checked past this point.
    if (!kt::load_xml_text(doc, std::string_view(reinterpret_cast<const char*>(data), size), "ParGen.xml"))
        return 0;
    const kt::ParGenValues values = kt::values_from_document(doc);
    // Whatever the values, the layout must place exactly one control for each declared control.
    const kt::Layout layout = kt::Move_GroupBoxs(values);
    FUZZ_CHECK(layout.controls.size() == kt::pargen_controls().size());
    (void)kt::Controllo_Dati(values, layout);

    // Saving and loading again must give back equal values, so the writer can never write a value
    // the loader reads differently.
    const std::string saved = kt::document_text(values);
    pugi::xml_document back;
    FUZZ_CHECK(kt::load_xml_text(back, saved, "ParGen.xml").ok());
    FUZZ_CHECK(kt::values_from_document(back) == values);
    return 0;
}
