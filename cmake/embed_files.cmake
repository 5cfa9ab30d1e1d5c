# Writes OUTPUT, a C++ source that holds each of FILES (a list of paths,
# separated by '|') as it is, for huva::embeddedFile(name), where name is the
# file's name without its folder. Run at build time by the rule in
# CMakeLists.txt: cmake -DOUTPUT=... -DFILES=... -P embed_files.cmake
string(REPLACE "|" ";" files "${FILES}")
set(delimiter "huva_js")
set(text "// Made by cmake/embed_files.cmake from third_party/: do not edit.\n")
string(APPEND text "#include <string_view>\n\nnamespace huva {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(path IN LISTS files)
  file(READ "${path}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the text that ends the literal: choose another delimiter")
  endif()
  get_filename_component(name "${path}" NAME)
  # A raw literal keeps every byte as it is; GCC takes one of any length.
  string(APPEND text "constexpr char FILE_${index}[] = R\"${delimiter}(${content})${delimiter}\";\n\n")
  string(APPEND table "    {\"${name}\", {FILE_${index}, sizeof FILE_${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "struct Embedded {\n  std::string_view name;\n  std::string_view text;\n};\n\n")
string(APPEND text "constexpr Embedded FILES[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND text "std::string_view embeddedFile(std::string_view name) {\n")
string(APPEND text "  for (const Embedded& file : FILES) {\n    if (file.name == name) return file.text;\n  }\n")
string(APPEND text "  return {};\n}\n\n}  // namespace huva\n")
file(WRITE "${OUTPUT}" "${text}")
