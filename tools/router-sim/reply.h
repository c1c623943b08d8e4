#pragma once

#include <string>

namespace routersim {

// What the smart-home page answers to one command.
struct Reply
{
    int status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
};

} // namespace routersim
