#pragma once

// The version of HUVA, as the banner, the scene headers and --version show it.
#define HUVA_VERSION_TEXT "2.0d"
