#pragma once

// How OBJ files and their messages write a float: the shortest text that
// reads back to the same float, without an exponent from 0.0001 up to 2^24
// (below which every whole float is exact), and with ".0" on a text that has
// neither a point nor an exponent ("1.0", "200000.0").

#include <string>

namespace rivok {

std::string objNumberText(float value);

}  // namespace rivok
