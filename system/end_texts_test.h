// The texts of the end as the console shows them, for the tests of the end
// and of what it closes.
#pragma once

#include <string>

#include "system/step_address.h"
#include "system/steps.h"

namespace rp {

inline const std::string kPrompt = "\r\nBeliebige Taste zum Fortsetzen dr\x81" "cken\r\n";

// The location text of a fatal message raised during step.
inline std::string location(Step step) {
  std::string text = " in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse ";
  text += stepAddress(step).text();
  return text;
}

}  // namespace rp
