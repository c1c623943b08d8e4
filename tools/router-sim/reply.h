#pragma once

#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace routersim {

// What the smart-home page answers to one command.
struct Reply
{
    int status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
};

// What the router answers to a command it does not know or cannot carry out.
inline Reply bad_request()
{
    return Reply{400, ""};
}

// A value on a line of its own, as the router sends numbers and "inval".
inline Reply text_reply(const std::string& value)
{
    return Reply{200, value + "\n"};
}

inline Reply xml_reply(const std::string& body)
{
    return Reply{200, body, "text/xml; charset=utf-8"};
}

// The element as the router sends it: without added whitespace.
inline std::string serialised(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace routersim
