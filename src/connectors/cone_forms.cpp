#include "connectors/cone_forms.h"

#include "numeric/number_writers.h"

namespace huva {

void writeVividCone(OutputStream& out, int precision, const ConeEnds& ends) {
  out.write("cone = { base = ");
  writeWideVector(out, precision, ends.base.x, ends.base.z, ends.base.y);
  out.write("; base_radius = ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write("; apex = ");
  writeWideVector(out, precision, ends.apex.x, ends.apex.z, ends.apex.y);
  out.write("; apex_radius = ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write("; }\n");
}

void writePolyrayCone(OutputStream& out, int precision, const ConeEnds& ends) {
  out.write("object { cone ");
  writeBracketVector(out, precision, ends.base.x, ends.base.y, ends.base.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.base.radius);
  out.write(", ");
  writeBracketVector(out, precision, ends.apex.x, ends.apex.y, ends.apex.z);
  out.write(", ");
  writeWideScalar(out, precision, ends.apex.radius);
  out.write(" YourTexture YourTransform  }\n");
}

}  // namespace huva
