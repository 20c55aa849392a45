// Floats as text for debug forms and reports: the shortest text that reads
// back to the same value, with ".0" when that text would look like an
// integer ("1.0", "0.1", "1e-7", "1e20"), and "NaN", "inf", "-inf".
#pragma once

#include <string>

namespace kivo::support {

std::string float_text(float value);
std::string float_text(double value);

}  // namespace kivo::support
