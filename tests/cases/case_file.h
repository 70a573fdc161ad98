#pragma once

#include "models/json_read.h"

#include <fstream>
#include <sstream>
#include <string>

namespace chronel::testing {

// A case file of tests/cases/, shared with the display page's node tests: the rules written both in
// C++ and in the page's modules run the same rows, so the two copies cannot drift apart. Null when
// the file cannot be read as JSON.
inline models::Json readCaseFile(const std::string &name) {
    std::ifstream file(std::string(CHRONEL_CASES_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    try {
        return models::parseJson(text.str());
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace chronel::testing
