/*
 * Decides whether a string can stand as the name in a POV-Ray 3.7 #declare, and gives out the
 * table of words that cannot. The name check goes from cheap to specific: length, first character,
 * remaining characters, the name this program's own form declares, and last the reserved words.
 * Both the name check and the single-word query end in the same binary search over one constant
 * sorted table, so a word added there reaches both of them and the returned span alike. Nothing
 * here changes at run time, so the functions can be called in any order and from several threads
 * at once.
 */
#include "forms/povray_names.h"

#include <algorithm>
#include <iterator>

namespace huva {
namespace {

// Every word that POV-Ray 3.7 refuses after #declare, in byte order: its
// keywords and built-in names (each tried with POV-Ray 3.7.0.10).
constexpr std::string_view RESERVED_WORDS[] = {
    "aa_level", "aa_threshold", "abs", "absorption", "accuracy", "acos", "acosh", "adaptive",
    "adc_bailout", "agate", "agate_turb", "albedo", "all", "all_intersections", "alpha",
    "altitude", "always_sample", "ambient", "ambient_light", "angle", "anisotropy", "aoi",
    "aperture", "append", "arc_angle", "area_illumination", "area_light", "array", "asc", "ascii",
    "asin", "asinh", "assumed_gamma", "atan", "atan2", "atanh", "autostop", "average", "b_spline",
    "background", "bezier_spline", "bicubic_patch", "bitwise_and", "bitwise_or", "bitwise_xor",
    "black_hole", "blob", "blue", "blur_samples", "bmp", "bokeh", "bounded_by", "box", "boxed",
    "bozo", "break", "brick", "brick_size", "brightness", "brilliance", "bump_map", "bump_size",
    "bumps", "camera", "case", "caustics", "ceil", "cells", "charset", "checker", "chr",
    "circular", "clipped_by", "clock", "clock_on", "collect", "color", "color_map", "colour",
    "colour_map", "component", "composite", "concat", "cone", "confidence", "conic_sweep",
    "conserve_energy", "contained_by", "control0", "control1", "coords", "cos", "cosh", "count",
    "crackle", "crand", "cube", "cubic", "cubic_spline", "cubic_wave", "cutaway_textures",
    "cylinder", "cylindrical", "datetime", "debug", "declare", "default", "defined", "degrees",
    "density", "density_file", "density_map", "dents", "deprecated", "df3", "difference",
    "diffuse", "dimension_size", "dimensions", "direction", "disc", "dispersion",
    "dispersion_samples", "dist_exp", "distance", "div", "double_illuminate", "dtag",
    "eccentricity", "else", "elseif", "emission", "end", "error", "error_bound", "evaluate", "exp",
    "expand_thresholds", "exponent", "exr", "exterior", "extinction", "face_indices", "facets",
    "fade_color", "fade_colour", "fade_distance", "fade_power", "falloff", "falloff_angle",
    "false", "fclose", "file_exists", "filter", "finish", "fisheye", "flatness", "flip", "floor",
    "focal_point", "fog", "fog_alt", "fog_offset", "fog_type", "fopen", "for", "form", "frequency",
    "fresnel", "function", "gamma", "gather", "gif", "global_lights", "global_settings",
    "gradient", "granite", "gray", "gray_threshold", "green", "hdr", "height_field", "hexagon",
    "hf_gray_16", "hierarchy", "hollow", "hypercomplex", "if", "ifdef", "iff", "ifndef",
    "image_map", "image_pattern", "importance", "include", "inside", "inside_vector", "int",
    "interior", "interior_texture", "internal", "interpolate", "intersection", "intervals",
    "inverse", "ior", "irid", "irid_wavelength", "isosurface", "jitter", "jpeg", "julia",
    "julia_fractal", "lambda", "lathe", "leopard", "light_group", "light_source", "linear_spline",
    "linear_sweep", "ln", "load_file", "local", "location", "log", "look_at", "looks_like",
    "low_error_factor", "macro", "magnet", "major_radius", "mandel", "map_type", "marble",
    "material", "material_map", "matrix", "max", "max_extent", "max_gradient", "max_intersections",
    "max_iteration", "max_sample", "max_trace", "max_trace_level", "maximum_reuse", "media",
    "media_attenuation", "media_interaction", "merge", "mesh", "mesh2", "mesh_camera", "metallic",
    "method", "metric", "min", "min_extent", "minimum_reuse", "mm_per_unit", "mod", "mortar",
    "natural_spline", "nearest_count", "no", "no_bump_scale", "no_image", "no_radiosity",
    "no_reflection", "no_shadow", "noise_generator", "normal", "normal_indices", "normal_map",
    "normal_vectors", "now", "number_of_sides", "number_of_tiles", "number_of_waves", "object",
    "octaves", "off", "offset", "omega", "omnimax", "on", "once", "onion", "open", "orient",
    "orientation", "orthographic", "ovus", "panoramic", "parallel", "parametric", "pass_through",
    "pattern", "pavement", "perspective", "pgm", "phase", "phong", "phong_size", "photons", "pi",
    "pigment", "pigment_map", "pigment_pattern", "planar", "plane", "png", "point_at", "poly",
    "poly_wave", "polygon", "polynomial", "pot", "pow", "ppm", "precision", "precompute",
    "premultiplied", "pretrace_end", "pretrace_start", "prism", "prod", "projected_through", "pwr",
    "quadratic_spline", "quadric", "quartic", "quaternion", "quick_color", "quick_colour",
    "quilted", "radial", "radians", "radiosity", "radius", "rainbow", "ramp_wave", "rand", "range",
    "ratio", "read", "reciprocal", "recursion_limit", "red", "reflection", "reflection_exponent",
    "refraction", "render", "repeat", "rgb", "rgbf", "rgbft", "rgbt", "right", "ripples", "rotate",
    "roughness", "samples", "save_file", "scale", "scallop_wave", "scattering", "seed", "select",
    "shadowless", "sin", "sine_wave", "sinh", "sint16be", "sint16le", "sint32be", "sint32le",
    "sint8", "size", "sky", "sky_sphere", "slice", "slope", "slope_map", "smooth",
    "smooth_triangle", "solid", "sor", "spacing", "specular", "sphere", "sphere_sweep",
    "spherical", "spiral1", "spiral2", "spline", "split_union", "spotlight", "spotted", "sqr",
    "sqrt", "square", "srgb", "srgbf", "srgbft", "srgbt", "statistics", "steps", "str", "strcmp",
    "strength", "strlen", "strlwr", "strupr", "sturm", "substr", "subsurface", "sum",
    "superellipsoid", "switch", "sys", "t", "tan", "tanh", "target", "text", "texture",
    "texture_list", "texture_map", "tga", "thickness", "threshold", "tiff", "tightness", "tile2",
    "tiles", "tiling", "tolerance", "toroidal", "torus", "trace", "transform", "translate",
    "translucency", "transmit", "triangle", "triangle_wave", "triangular", "true", "ttf",
    "turb_depth", "turbulence", "type", "u", "u_steps", "uint16be", "uint16le", "uint8",
    "ultra_wide_angle", "undef", "union", "up", "use_alpha", "use_color", "use_colour",
    "use_index", "utf8", "uv_indices", "uv_mapping", "uv_vectors", "v", "v_steps", "val",
    "variance", "vaxis_rotate", "vcross", "vdot", "version", "vertex_vectors", "vlength",
    "vnormalize", "vrotate", "vstr", "vturbulence", "warning", "warp", "water_level", "waves",
    "while", "width", "wood", "wrinkles", "write", "x", "xyz", "y", "yes", "z",
};

// The binary search below is right only on a sorted table, so a word put in the wrong place stops
// the build here. Otherwise the search could step past a listed word and let it through as a name.
// The order is that of string_view's operator<, where digits come before the underscore and the
// underscore before small letters: "mesh", "mesh2", "mesh_camera". Equal neighbours would pass
// this test and do the search no harm.
static_assert(std::is_sorted(std::begin(RESERVED_WORDS), std::end(RESERVED_WORDS)));

// POV-Ray 3.7 refuses identifiers of this length and longer.
constexpr std::size_t NAME_LENGTH_LIMIT = 256;

// Declared by the POV-Ray 3.7 form itself and read again at the scene's end.
constexpr std::string_view OWN_NAMES[] = {"HuvaSavedVersion"};

// Plain ASCII ranges, independent of the locale. A byte of a UTF-8 accented letter lies outside
// both, whether char is signed or not, so such names are refused.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The span looks straight into the constant table, so it stays valid for the whole run and keeps
// the table's sorted order.
std::span<const std::string_view> povrayReservedWords() { return RESERVED_WORDS; }

// Case counts: the table holds small letters only, so "sphere" is found and "Sphere" is not. An
// empty word gives false.
bool isPovrayReservedWord(std::string_view word) {
  return std::binary_search(std::begin(RESERVED_WORDS), std::end(RESERVED_WORDS), word);
}

// True only when every test passes; a refusal does not tell which one failed.
bool isPovrayDeclarableName(std::string_view name) {
  // The empty name must be refused before name[0] is read below, which would be out of range. The
  // size counts bytes: 255 still passes, 256 does not.
  if (name.empty() || name.size() >= NAME_LENGTH_LIMIT) return false;
  // A digit may follow but not lead: "2dots" is refused here, while "_2dots" goes on.
  if (!isLetter(name[0]) && name[0] != '_') return false;
  for (char c : name) {
    // Blanks, hyphens, dots and embedded null bytes all end here, so an accepted name can be
    // written into the scene text without quoting. "my-dots" fails at its third character.
    if (!isLetter(c) && !isDigit(c) && c != '_') return false;
  }
  // Such a name has a valid form and is no reserved word, so only this comparison stops it. If it
  // were accepted, the model's declaration would replace the value that the form reads back later.
  // The match is exact, so "huvasavedversion" is still allowed.
  if (std::find(std::begin(OWN_NAMES), std::end(OWN_NAMES), name) != std::end(OWN_NAMES)) {
    return false;
  }
  // Words such as "union", or the single letters "x" and "t", pass all the tests above and are
  // refused only by the table.
  return !isPovrayReservedWord(name);
}

}  // namespace huva
