// Numbers in the backend's answers, appended to the answer being built: a 32-bit float as the
// shortest decimal that reads back as the same float (37.77412, not 37.77412033081055), a double
// as the shortest that reads back as the same double. Always with a fraction or an exponent, so
// a reader sees a floating-point number: "1.0", "-0.0", "0.0001", "1e-05", "1.5e+20" (fixed from
// 10^-4 up to 10^15). NaN and the infinities have no JSON form: a float is written "0", a
// double "0.0".
#pragma once

#include <string>

namespace pursuit {

void AppendJsonNumber(std::string& out, float value);
void AppendJsonNumber(std::string& out, double value);

// The float's text found with the C library alone, for a standard library without
// floating-point std::to_chars (the browser build's libc++); the same text as above, slower.
void AppendJsonNumberByPrintf(std::string& out, float value);

}  // namespace pursuit
