#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "forms/registry.h"
#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"

namespace huva {

// One form's writer writing to memory, driven call by call as the chain
// walk drives it.
struct FormCapture {
  explicit FormCapture(std::string_view form, SceneSettings given = {})
      : settings(std::move(given)) {
    settings.form = form;
    writer = formNamed(form).make(settings, out);
  }
  // Everything written so far.
  std::string text() {
    out.flush();
    return out.contents();
  }

  SceneSettings settings;  // the writer keeps a reference: it gets the member
  OutputStream out = OutputStream::inMemory();
  std::unique_ptr<SceneWriter> writer;
};

}  // namespace huva
