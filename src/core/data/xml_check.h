// A strict reading of an XML file's shape, for the messages only: the core's own
// reader reads on past a fault as best it can, and what it then makes of the file
// may surprise the file's author. This says where the first fault is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvo::data {

struct XmlProblem {
    int line = 0;    // from 1
    int column = 0;  // from 1, in bytes
    std::string message;
};

// The first place where `text` is not well-formed XML (a tag left open or closed by
// another name, an attribute without its quotes or '=', a stray '<' or '&'); none
// when it is well-formed as far as these checks go.
std::optional<XmlProblem> find_xml_problem(std::string_view text);

}  // namespace mirvo::data
