// The gzip reader of a build without zlib: it reads nothing.
#include "input/gzip_stream.h"

namespace huva {

bool GzipStream::available() { return false; }

std::unique_ptr<GzipStream> GzipStream::open(int) { return nullptr; }

}  // namespace huva
