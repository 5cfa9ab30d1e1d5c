#pragma once

#include <string_view>

namespace huva {

// A file of third_party/ held in the program since its build (the web
// page's viewer), by its name without the folder; empty when there is none
// of that name.
std::string_view embeddedFile(std::string_view name);

}  // namespace huva
