// The fixed texts of the Help/About page, UTF-8 with line feeds: one paragraph per line, which
// the window wraps at its width.
#pragma once

#include <string>

namespace qm {

std::string EnglishHelpText();
std::string SwedishHelpText();

}  // namespace qm
