#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace huva {

// A JSON text built whole in memory, for the small documents the mesh forms
// carry (a .glb's JSON chunk): the writer places the commas and colons, so
// each part of a document is written by itself in the order it appears.
// Numbers are the shortest text that reads back as the same double.
class JsonWriter {
 public:
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  // The key of the next value of the object being written.
  void key(std::string_view name);

  void string(std::string_view text);  // bytes that are not UTF-8 become U+FFFD
  void number(double value);           // finite
  void integer(std::uint64_t value);
  void boolean(bool value);
  void numbers(const double* values, int count);  // an array of them

  // A key and its value, the shape most members take.
  void member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
  }
  void memberNumber(std::string_view name, double value) {
    key(name);
    number(value);
  }
  void memberInteger(std::string_view name, std::uint64_t value) {
    key(name);
    integer(value);
  }

  std::string& text() { return text_; }

 private:
  void beforeValue();
  void quote(std::string_view text);
  void open(char bracket);
  void close(char bracket);

  std::string text_;
  std::vector<bool> hasItems_;  // for each open object or array
  bool afterKey_ = false;
};

// The length of the valid UTF-8 sequence at the start of `s` (not empty), or 0.
std::size_t utf8Length(std::string_view s);

}  // namespace huva
