// Text from outside a program (an argument, a variable, a file's content) made
// safe to echo in a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// Text from outside (an argument, a variable) made fit for a one-line message:
// in double quotes, control and non-ASCII bytes as '?', cut after 64 bytes
// with "..." so that nothing the caller typed can reach the terminal as
// anything but plain characters, nor flood it.
std::string quotedForMessage(std::string_view text);

}  // namespace kit
