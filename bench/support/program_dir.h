// A throw-away program directory for the benchmarks: the built plug-ins they
// name, copied beside their description files, and a settings.xml that keeps
// the matrices in "matrices" with the maximum size 10.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// A plug-in to copy: its kind ("algorithm" or "semiring") and its id.
using Plugin = std::pair<std::string, std::string>;

// Returns the path of a new directory under the system's temporary directory
// (its name begins with prefix) holding the plug-ins and settings.xml.  Ends
// the process with a message when a file cannot be copied.
std::string make_program_directory(const char *prefix, const std::vector<Plugin> &plugins);

// Removes path and everything below it.  This function can't fail; what
// cannot be removed stays.
void remove_tree(const std::string &path);

} // namespace benchsupport
