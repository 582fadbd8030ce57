#pragma once

// For the simulated board's tests, which use neither Qt nor the configurator's code.

#include <fstream>
#include <sstream>
#include <string>

// The bytes of a file, empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
