#include "driver/driver.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>

#include "driver/banner.h"
#include "driver/measure.h"
#include "driver/options.h"
#include "driver/usage.h"
#include "forms/registry.h"
#include "input/converted_input.h"
#include "input/input_file.h"
#include "input/string_line_source.h"
#include "input/validator.h"
#include "numeric/number_writers.h"
#include "scene/chain_writer.h"

namespace huva {
namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILURE_STATUS = 1;
constexpr std::size_t SCENE_BUFFER_SIZE = 1 << 20;

int refuse(OutputStream& console, std::string_view message) {
  console.write(message);
  return EXIT_FAILURE_STATUS;
}

int readError(OutputStream& console) {
  return refuse(console, "\nError reading input file\nProgram aborting\n");
}

// The refusals of the command line and their texts.
struct Refusal {
  ParseOutcome outcome;
  std::string_view text;
};

constexpr Refusal REFUSALS[] = {
    {ParseOutcome::CLOSE_WITH_MULTIPLE, "\nSorry, you cannot combine the /m and /c parameters\n"},
    {ParseOutcome::SPHERES_WITH_TUBES, "\nSorry, you cannot combine the /p and /t parameters\n"},
    {ParseOutcome::FUDGE_OUT_OF_RANGE, "\nSorry, the fudge factor is out of range\n"},
    {ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE,
     "\nSorry, the atom radius (/a) must be a number above 0 and below 1e150\n"},
    {ParseOutcome::CLOSE_WITH_CONVERTED_INPUT,
     "\nSorry, /c cannot be used with PDB, mmCIF or SWC input\n"},
};

// Handles every parse outcome except acceptance; returns the exit status.
int stopParsing(ParseOutcome outcome, OutputStream& console) {
  if (outcome == ParseOutcome::HELP) {
    showHelp(console);
    return EXIT_NORMAL;
  }
  for (const Refusal& refusal : REFUSALS) {
    if (refusal.outcome == outcome) return refuse(console, refusal.text);
  }
  showUsage(console);
  return EXIT_FAILURE_STATUS;
}

// True when `outputName` names an existing file that is the open input.
bool isSameFile(const InputFile& in, const std::string& outputName) {
  struct stat input {};
  struct stat output {};
  if (::fstat(in.descriptor(), &input) != 0 || ::stat(outputName.c_str(), &output) != 0) {
    return false;
  }
  return input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

int openOutput(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A converted input: its dot-file text, and the colour key of every strand.
struct ConvertedSource {
  StringLineSource text;
  std::vector<std::string> strandKeys;
};

// Reads a PDB, mmCIF or SWC input once and turns it into dot-file text in
// memory; on a fault prints every problem and the verdict and returns
// nothing. The passes that follow read only that text, so the walk writes
// exactly what the validator passed, however the file changes meanwhile.
std::optional<ConvertedSource> convertFile(InputKind kind, InputFile& in,
                                           const std::string& inputName,
                                           const std::string& atomRadius, OutputStream& console) {
  console.write("\n     Reading ");
  console.write(inputKindName(kind));
  console.write(" file: ");
  console.write(inputName);
  ConvertedInput model;
  ConversionProblems problems;
  bool converted;
  try {
    std::optional<double> radius = readDecimal(atomRadius);  // checked by the options
    struct stat file {};
    std::uint64_t size = ::fstat(in.descriptor(), &file) == 0 && S_ISREG(file.st_mode)
                             ? static_cast<std::uint64_t>(file.st_size)
                             : 0;
    converted = convertInput(kind, in, inputName, dotFieldText(atomRadius, radius.value_or(0)),
                             size, model, problems);
  } catch (const std::bad_alloc&) {
    console.write("\nHUVA: Memory allocation error occurred.\nSorry, program aborted\n");
    return std::nullopt;
  }
  if (!converted && model.readError) {
    readError(console);
    return std::nullopt;
  }
  if (!converted) {
    for (const std::string& problem : problems) {
      console.write("\n");
      console.write(problem);
    }
    console.write("\n     Input file has errors.");
    console.write("\n     Please correct them.");
    console.write("\n     Program aborted.\n");
    return std::nullopt;
  }
  console.write("\n     ");
  if (kind == InputKind::SWC) {
    writeInteger(console, model.samples);
    console.write(" samples: ");
  } else {
    console.write("C-alpha trace: ");
  }
  writeInteger(console, model.dotCount);
  console.write(model.dotCount == 1 ? " dot in " : " dots in ");
  writeInteger(console, static_cast<std::int64_t>(model.strandKeys.size()));
  console.write(model.strandKeys.size() == 1 ? " strand." : " strands.");
  return ConvertedSource{StringLineSource(std::move(model.dots)), std::move(model.strandKeys)};
}

// The converted text passes the dot-file checks by its making; they run on
// it all the same, their running lines kept from the console, which shows
// them only if the text fails.
bool passesDotChecks(StringLineSource& text, OutputStream& console) {
  OutputStream checks = OutputStream::inMemory();
  std::optional<std::size_t> lineSize = measureLongestLine(text);
  if (lineSize &&
      validateDotFile(text, *lineSize, "(converted input)", true, checks) == Validation::PASSED) {
    return true;
  }
  checks.flush();
  console.write(checks.contents());
  return false;
}

// Writes the model of `source`, already validated and rewound, into `scene`.
int writeModel(LineSource& source, const SceneSettings& settings, const OutputForm& form,
               const std::string& outputName, OutputStream& scene, OutputStream& console) {
  console.write("\n     Generating output file: ");
  console.write(outputName);
  std::optional<std::size_t> lineSize = measureLongestLine(source);
  if (!lineSize) return readError(console);
  std::unique_ptr<SceneWriter> writer = form.make(settings, scene);
  if (writeChain(source, *lineSize, settings, *writer, console) == ChainResult::READ_ERROR) {
    return readError(console);
  }
  if (!scene.close()) return refuse(console, "\nError writing output file\nProgram aborting\n");
  console.write("\n     Thank you for using HUVA!\n");
  return EXIT_NORMAL;
}

// A PDB, mmCIF or SWC input: read once, then the model is written from the
// converted text. The output is opened only after the file has been read
// and found sound, so a faulty file leaves no output behind.
int convertAndWrite(InputKind kind, InputFile& in, const Options& options,
                    const std::string& inputName, const std::string& outputName,
                    SceneSettings& settings, const OutputForm& form, OutputStream& console) {
  std::optional<ConvertedSource> converted =
      convertFile(kind, in, inputName, options.atomRadius, console);
  in.close();
  if (!converted) return EXIT_FAILURE_STATUS;
  // converted->strandKeys holds the colour key of every strand.
  if (!passesDotChecks(converted->text, console)) return EXIT_FAILURE_STATUS;
  // Strands of these inputs stand apart: no connector joins two chains,
  // the two sides of a gap or two sections of a tree.
  settings.multipleComposites = true;
  int outFd = openOutput(outputName);
  if (outFd < 0) {
    console.write("\nError occurred opening output file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  OutputStream scene(outFd, SCENE_BUFFER_SIZE, true);
  return writeModel(converted->text, settings, form, outputName, scene, console);
}

}  // namespace

int runHuva(const std::vector<std::string>& args, OutputStream& console) {
  Options options;
  if (!args.empty()) {
    ParseOutcome outcome = parseOptions(args, options);
    if (outcome != ParseOutcome::ACCEPTED) return stopParsing(outcome, console);
  }
  SceneSettings& settings = options.scene;
  settings.objectName = options.objectNameArg.value_or(std::string(DEFAULT_OBJECT_NAME));
  const std::string inputName = options.inputNameArg.value_or("HUVA.HUV");
  const std::string outputName = options.outputNameArg.value_or("HUVA.POV");
  if (settings.precision == PRECISION_UNSET) settings.precision = DEFAULT_PRECISION;
  if (const OutputForm* chosen = formForOutputName(outputName)) settings.form = chosen->name;
  const OutputForm& form = formNamed(settings.form);

  if (!settings.quiet) showBanner(console);

  InputFile in;
  if (!in.open(inputName)) {
    console.write("\nError occurred opening input file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  // Opening the output empties it: never when it is the input itself.
  if (isSameFile(in, outputName)) {
    return refuse(console, "\nError: the output file is the input file\n");
  }
  InputKind kind = inputKindOf(inputName);
  if (kind != InputKind::DOTS) {
    return convertAndWrite(kind, in, options, inputName, outputName, settings, form, console);
  }
  int outFd = openOutput(outputName);
  if (outFd < 0) {
    console.write("\nError occurred opening output file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  OutputStream scene(outFd, SCENE_BUFFER_SIZE, true);

  std::optional<std::size_t> lineSize = measureLongestLine(in);
  if (!lineSize) return readError(console);
  switch (validateDotFile(in, *lineSize, inputName, settings.multipleComposites, console)) {
    case Validation::FAILED:
      return EXIT_FAILURE_STATUS;
    case Validation::READ_ERROR:
      return readError(console);
    case Validation::PASSED:
      break;
  }
  return writeModel(in, settings, form, outputName, scene, console);
}

}  // namespace huva
