// A self-contained web page (.html): the model as its .glb bytes, and a
// viewer made with three.js (third_party/three, embedded at build time), so
// that the page opens from disk in any current browser and makes no network
// request. It shows the model in the complete POV-Ray scene's view (/w),
// framed for the window as it is and again when it changes, in glTF's
// right-handed frame (POV-Ray's picture is its mirror image), lit by the
// viewer's own lights; the mouse or a finger orbits, zooms and pans, and
// "Reset view" (or the R key) goes back to the first view.
//
// The .glb is the .glb form's own bytes, streamed through base64 into the
// page: the .glb writer's indices, which it writes at their place in a file,
// wait in its scratch file here and follow the vertices, as on a pipe. The
// page's size is known before a byte is written: its own text, and 4 bytes
// for every 3 of the .glb.
//
// The modules are mapped by an import map to data: URLs. GLTFLoader imports
// BufferGeometryUtils by a relative name, which a data: URL cannot resolve,
// so that one import is renamed as the page is written. A Content-Security-Policy lets
// the page run only its own scripts and those URLs (and the meshopt
// decoder's WebAssembly): nothing is fetched even if a browser would.

#include <cmath>
#include <cstdint>
#include <string>

#include "forms/embedded_files.h"
#include "forms/form_refusal.h"
#include "forms/gltf_binary.h"
#include "forms/json_writer.h"
#include "scene/writer_thread.h"
#include "version.h"

namespace huva {
namespace {

// A browser's string holds at most about 2^29 characters, and the model's
// base64 text is one string.
constexpr std::uint64_t PAGE_LIMIT = 512ull << 20;

constexpr std::string_view PAGE_LIMIT_TEXT =
    "\nSorry, the page would be larger than the 512 MiB a browser can hold; a lower fineness "
    "(/r) makes it smaller\n";

constexpr std::string_view THREE_VERSION = "0.170.0";

// Each module's name in the import map, and its file. A relative import
// cannot be resolved against a data: URL, so GLTFLoader's import of
// BufferGeometryUtils is renamed to the name the map gives it.
constexpr struct {
  std::string_view specifier;
  std::string_view file;
  std::string_view importedAs = {};  // the import to rename in the file, and to what
  std::string_view renamedTo = {};
} MODULES[] = {
    {"three", "three.module.min.js"},
    {"huva/GLTFLoader.js", "GLTFLoader.js", "'../utils/BufferGeometryUtils.js'",
     "'huva/BufferGeometryUtils.js'"},
    {"huva/BufferGeometryUtils.js", "BufferGeometryUtils.js"},
    {"huva/OrbitControls.js", "OrbitControls.js"},
    {"huva/meshopt_decoder.js", "meshopt_decoder.module.js"},
};

constexpr std::string_view HEAD =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'unsafe-inline' data: 'wasm-unsafe-eval'; style-src 'unsafe-inline'\">\n";

constexpr std::string_view STYLE =
    "<style>\n"
    "html, body { margin: 0; height: 100%; overflow: hidden; background: #edf0f4; }\n"
    "canvas { display: block; touch-action: none; }\n"
    "#reset { position: fixed; top: 12px; right: 12px; padding: 6px 12px; font: 14px "
    "system-ui, sans-serif; color: #222; background: #fff; border: 1px solid #999; "
    "border-radius: 4px; cursor: pointer; }\n"
    "</style>\n";

// The viewer. The view's numbers are the model's own: the camera stands
// `distance` back from the target against the view, where distance =
// nearDepth + max(widthReach / aspect, heightReach) shows all of the model
// at the window's aspect, with POV-Ray's fixed vertical field.
constexpr std::string_view VIEWER =
    R"js(import * as THREE from 'three';
import { GLTFLoader } from 'huva/GLTFLoader.js';
import { OrbitControls } from 'huva/OrbitControls.js';
import { MeshoptDecoder } from 'huva/meshopt_decoder.js';

const fail = (what, error) =>
  console.error('HUVA page: ' + what + (error ? ': ' + (error.message || error) : ''));

const view = JSON.parse(document.getElementById('huva-view').textContent);
const renderer = new THREE.WebGLRenderer({ antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
document.body.appendChild(renderer.domElement);

const scene = new THREE.Scene();
scene.background = new THREE.Color(0xedf0f4);
const camera = new THREE.PerspectiveCamera(45, window.innerWidth / window.innerHeight, 0.1, 100);
scene.add(camera);
// The viewer's own lights: a sky and a key light that turns with the camera,
// from above on the left.
scene.add(new THREE.HemisphereLight(0xffffff, 0x8f8f8f, 1.6));
const key = new THREE.DirectionalLight(0xffffff, 2.2);
key.position.set(-0.7, 1.0, 0.8);
key.target.position.set(0, 0, -1);
camera.add(key, key.target);

const controls = new OrbitControls(camera, renderer.domElement);
let moved = false;

const render = () => renderer.render(scene, camera);

// The near and far planes around the model from where the camera stands.
function clip() {
  if (!view) return;
  const d = camera.position.distanceTo(controls.target);
  const reach = Math.max(view.reach, 1e-30);
  camera.near = Math.max(d - reach, d * 1e-4, reach * 1e-6) / 2;
  camera.far = (d + reach) * 2;
  camera.updateProjectionMatrix();
}

// The complete scene's view, framed for the window's aspect.
function place() {
  camera.aspect = window.innerWidth / window.innerHeight;
  if (view) {
    const aspect = camera.aspect;
    const d = view.nearDepth + Math.max(view.widthReach / aspect, view.heightReach);
    const t = new THREE.Vector3(...view.target);
    const v = new THREE.Vector3(...view.view);
    camera.fov = THREE.MathUtils.radToDeg(view.verticalField);
    camera.up.set(0, 1, 0);
    camera.position.copy(t).addScaledVector(v, -d);
    controls.target.copy(t);
    camera.lookAt(t);
    controls.update();
  }
  camera.updateProjectionMatrix();
  clip();
}

function reset() {
  moved = false;
  place();
  render();
}

controls.addEventListener('start', () => { moved = true; });
controls.addEventListener('change', () => { clip(); render(); });
window.addEventListener('resize', () => {
  renderer.setSize(window.innerWidth, window.innerHeight);
  if (moved) {
    camera.aspect = window.innerWidth / window.innerHeight;
    camera.updateProjectionMatrix();
  } else {
    place();
  }
  render();
});
document.getElementById('reset').addEventListener('click', reset);
window.addEventListener('keydown', (e) => {
  if ((e.key === 'r' || e.key === 'R') && !e.ctrlKey && !e.metaKey && !e.altKey) reset();
});

function bytesOf(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function ready() {
  render();
  document.documentElement.dataset.ready = '1';
}

// For a test or a script: what the page shows, and a way to draw it again.
window.huva = { scene, camera, renderer, controls, render, reset };

place();
const model = document.getElementById('huva-model');
const text = model ? model.textContent.trim() : '';
if (!text) {
  fail('the page holds no model');
} else {
  let bytes;
  try {
    bytes = bytesOf(text);
  } catch (error) {
    fail('the model is not base64', error);
  }
  if (bytes) {
    const loader = new GLTFLoader();
    loader.setMeshoptDecoder(MeshoptDecoder);
    loader.parse(bytes.buffer, '', (gltf) => {
      // The file's own lights are for viewers without lights of their own.
      const lights = [];
      gltf.scene.traverse((o) => { if (o.isLight) lights.push(o); });
      for (const light of lights) light.removeFromParent();
      scene.add(gltf.scene);
      ready();
    }, (error) => fail('the model could not be read', error));
  }
}
)js";

// `text` with the characters HTML gives a meaning escaped, as UTF-8 (bytes
// that are not UTF-8 become U+FFFD).
std::string htmlText(std::string_view text) {
  std::string html;
  while (!text.empty()) {
    const std::size_t n = utf8Length(text);
    if (n == 0) {
      html += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    const char c = text[0];
    if (c == '&') {
      html += "&amp;";
    } else if (c == '<') {
      html += "&lt;";
    } else if (c == '>') {
      html += "&gt;";
    } else if (c == '"') {
      html += "&quot;";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      html += ' ';  // control characters are not allowed in a title's text
    } else {
      html.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return html;
}

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes as four base64 characters.
inline char* encodeGroup(char* at, unsigned char a, unsigned char b, unsigned char c) {
  const std::uint32_t v = (std::uint32_t{a} << 16) | (std::uint32_t{b} << 8) | c;
  at[0] = BASE64[v >> 18];
  at[1] = BASE64[(v >> 12) & 63];
  at[2] = BASE64[(v >> 6) & 63];
  at[3] = BASE64[v & 63];
  return at + 4;
}

std::string base64Of(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  char* at = text.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    at = encodeGroup(at, bytes[i], bytes[i + 1], bytes[i + 2]);
  }
  if (i < bytes.size()) {
    const unsigned char b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    encodeGroup(at, bytes[i], b, 0);
    if (i + 1 == bytes.size()) at[2] = '=';
    at[3] = '=';
  }
  return text;
}

// Bytes handed on as base64 into `out`: whole groups of three at once, the
// one or two left over kept for the next run or the end.
class Base64Sink final : public ByteSink {
 public:
  explicit Base64Sink(OutputStream& out) : out_(out) {}

  void take(std::string_view bytes) override {
    while (held_ > 0 && held_ < 3 && !bytes.empty()) {
      group_[held_++] = static_cast<unsigned char>(bytes[0]);
      bytes.remove_prefix(1);
    }
    if (held_ == 3) {
      encodeGroup(out_.reserve(4), group_[0], group_[1], group_[2]);
      out_.commit(4);
      held_ = 0;
    }
    const std::size_t groups = bytes.size() / 3;
    // At most 48 KiB of text at once.
    for (std::size_t done = 0; done < groups;) {
      const std::size_t now = groups - done < 12288 ? groups - done : 12288;
      char* at = out_.reserve(now * 4);
      const char* from = bytes.data() + done * 3;
      for (std::size_t g = 0; g < now; ++g, from += 3) {
        at = encodeGroup(at, from[0], from[1], from[2]);
      }
      out_.commit(now * 4);
      done += now;
    }
    bytes.remove_prefix(groups * 3);
    for (char c : bytes) group_[held_++] = static_cast<unsigned char>(c);
  }

  // The last one or two bytes, padded.
  void finish() {
    if (held_ == 0) return;
    out_.write(base64Of(std::string_view(reinterpret_cast<const char*>(group_), held_)));
    held_ = 0;
  }

 private:
  OutputStream& out_;
  unsigned char group_[3] = {0, 0, 0};
  std::size_t held_ = 0;
};

class HtmlPageWriter final : public SceneWriter, private GlbCarrier {
 public:
  HtmlPageWriter(const SceneSettings& settings, OutputStream& out)
      : settings_(settings),
        out_(out),
        base64_(out),
        glbBytes_(OutputStream::toSink(base64_)),
        glb_(makeGltfBinaryWriter(settings, glbBytes_, this)) {}

  void writeEmptyModel() override {
    glb_->writeEmptyModel();
    finishPage();
  }
  void writePreamble() override { glb_->writePreamble(); }
  void openModel(const ModelOutline& outline) override { glb_->openModel(outline); }
  void openStrand(bool separated) override { glb_->openStrand(separated); }
  void closeStrand(const Extents& box) override { glb_->closeStrand(box); }
  void closeModel(const Extents& box) override {
    glb_->closeModel(box);
    if (!measuring_) finishPage();
  }
  bool wantsMeasuringPass() const override { return glb_->wantsMeasuringPass(); }
  void beginPass(bool measuring) override {
    measuring_ = measuring;
    glb_->beginPass(measuring);
  }
  void writeDot(const DotPoint& dot) override { glb_->writeDot(dot); }
  void writeCylinder(const Segment& segment) override { glb_->writeCylinder(segment); }
  void writeTaper(const Segment& segment, const Taper& taper) override {
    glb_->writeTaper(segment, taper);
  }

 private:
  void prepare(std::uint64_t glbBytes, const SceneView* view) override {
    head_ = pageHead(view);
    const std::uint64_t pageBytes =
        head_.size() + (glbBytes + 2) / 3 * 4 + pageTail().size();
    if (pageBytes > PAGE_LIMIT) {
      head_ = {};
      throw FormRefusal{std::string(PAGE_LIMIT_TEXT)};
    }
  }

  void begin() override {
    out_.write(head_);
    head_ = {};
  }

  void finishPage() {
    glbBytes_.flush();
    base64_.finish();
    out_.write(pageTail());
  }

  // Everything before the model's base64 text.
  std::string pageHead(const SceneView* view) const {
    std::string page(HEAD);
    page += "<meta name=\"generator\" content=\"HUVA ";
    page += HUVA_VERSION;
    page += ", three.js ";
    page += THREE_VERSION;
    page += "\">\n<title>";
    page += htmlText(settings_.objectName);
    page += "</title>\n";
    page += STYLE;
    page += "<script type=\"importmap\">\n{\"imports\": {\n";
    bool first = true;
    for (const auto& module : MODULES) {
      if (!first) page += ",\n";
      first = false;
      page += '"';
      page += module.specifier;
      page += "\": \"data:text/javascript;base64,";
      std::string text(embeddedFile(module.file));
      if (!module.importedAs.empty()) {
        for (std::size_t at; (at = text.find(module.importedAs)) != std::string::npos;) {
          text.replace(at, module.importedAs.size(), module.renamedTo);
        }
      }
      page += base64Of(text);
      page += '"';
    }
    page += "\n}}\n</script>\n</head>\n<body>\n";
    page += "<button id=\"reset\" type=\"button\" title=\"Back to the first view (R)\">"
            "Reset view</button>\n";
    page += "<script id=\"huva-view\" type=\"application/json\">";
    page += viewJson(view);
    page += "</script>\n<script id=\"huva-model\" type=\"model/gltf-binary\">";
    return page;
  }

  static std::string_view pageTail() {
    static const std::string tail =
        "</script>\n<script type=\"module\">\n" + std::string(VIEWER) + "</script>\n</body>\n</html>\n";
    return tail;
  }

  static std::string viewJson(const SceneView* view) {
    if (view == nullptr) return "null";
    JsonWriter json;
    json.beginObject();
    json.key("target");
    json.numbers(view->target, 3);
    json.key("view");
    json.numbers(view->view, 3);
    json.memberNumber("nearDepth", view->nearDepth);
    json.memberNumber("widthReach", view->widthReach);
    json.memberNumber("heightReach", view->heightReach);
    json.memberNumber("reach", view->reach);
    json.memberNumber("verticalField", view->verticalField);
    json.endObject();
    return std::move(json.text());
  }

  const SceneSettings& settings_;
  OutputStream& out_;
  Base64Sink base64_;
  OutputStream glbBytes_;
  std::unique_ptr<SceneWriter> glb_;
  std::string head_;
  bool measuring_ = false;
};

}  // namespace

std::unique_ptr<SceneWriter> makeHtmlPageWriter(const SceneSettings& settings, OutputStream& out) {
  return onOwnThread(std::make_unique<HtmlPageWriter>(settings, out), out);
}

}  // namespace huva
