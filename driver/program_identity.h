// What the program says of itself: in its banner, and in the usage and
// version texts of the host's --help and --version.
#pragma once

#include <string_view>

namespace rp {

constexpr std::string_view kProgramVersion = "1.0";
constexpr std::string_view kVersionDate = "15. Mai 2007";
constexpr std::string_view kHomePage = "https://ruleport.example.org/software/ruleport.html";

}  // namespace rp
