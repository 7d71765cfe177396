// Text put into the kit's markup (the report page's HTML, the pictures' SVG).
#pragma once

#include <string>
#include <string_view>

namespace nolpkit {

// text with &, <, >, " and ' replaced by their character references.
std::string EscapeHtml(std::string_view text);

}  // namespace nolpkit
