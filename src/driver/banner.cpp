#include "driver/banner.h"

#include <string>

#include "version.h"

namespace huva {
namespace {

// A notice line: a line feed, five blanks and the text padded to 30 characters.
void showNotice(OutputStream& console, std::string text) {
  if (text.size() < 30) text.append(30 - text.size(), ' ');
  console.write("\n     ");
  console.write(text);
}

}  // namespace

void showBanner(OutputStream& console) {
  console.write("\n>>   Huva Bead Chain Generator ");
  console.write(HUVA_VERSION);
  showNotice(console, "Dot files to tubes of spheres");
  showNotice(console, "Free to use, copy and share");
}

}  // namespace huva
