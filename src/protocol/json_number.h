// Numbers in the backend's answers, appended to the answer being built, in the texts the
// answers have always had. A 32-bit float: its fewest digits that read back as it (37.77412, not
// 37.77412033081055), read as a double and written as nlohmann writes that double, so that about 7
// in 1,000 come out longer (0.0010412004999999999). A double: nlohmann's text. Always with a
// fraction or an exponent: "1.0", "-0.0", "0.0001", "1e-05", "1.5e+20" (fixed from 10^-4 up to
// 10^15). NaN and the infinities have no JSON form: a float is written "0", a double "0.0".
#pragma once

#include <string>

namespace pursuit {

void AppendJsonNumber(std::string& out, float value);
void AppendJsonNumber(std::string& out, double value);

// The float's text found with the C library alone, for a standard library without
// floating-point std::to_chars (the browser build's libc++); the same text as above, slower.
void AppendJsonNumberByPrintf(std::string& out, float value);

}  // namespace pursuit
