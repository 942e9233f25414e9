// What the program says of itself: in its banner, and in the usage and
// version texts of the host's --help and --version.
#pragma once

#include <string_view>

namespace rp {

constexpr std::string_view kProgramVersion = "1.0";
constexpr std::string_view kVersionDate = "15. Mai 2007";
constexpr std::string_view kHomePage = "https://ruleport.example.org/software/ruleport.html";
// The lines under the version line, as GNU tools print them; LICENSE holds
// the licence's whole text.
constexpr std::string_view kCopyrightLines =
    "Copyright (C) 2007, 2026 RULEPORT contributors\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace rp
