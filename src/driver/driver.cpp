#include "driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "driver/banner.h"
#include "driver/conversion_report.h"
#include "driver/file_failure.h"
#include "driver/options.h"
#include "driver/same_file.h"
#include "driver/scene_file.h"
#include "driver/usage.h"
#include "forms/form_refusal.h"
#include "forms/registry.h"
#include "input/converted_input.h"
#include "input/input_file.h"
#include "input/string_line_source.h"
#include "input/swc_reader.h"
#include "input/unchanged_input.h"
#include "input/validator.h"
#include "output/number_writers.h"
#include "scene/chain_writer.h"
#include "scene/dot_read_ahead.h"
#include "scene/palette.h"
#include "version.h"

namespace huva {
namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILURE_STATUS = 1;

// The thread count from which the dots are read ahead of the walk: with
// fewer, the formatting of the numbers is what the run waits for.
constexpr int READ_AHEAD_THREADS = 3;

// Of `threads` in all, the ones that read the dots ahead of the walk: one in
// three of those besides the walk's own, at least one, at most the read-ahead's
// limit. Reading and converting a dot costs about a third of what formatting
// and writing its objects does, so the rest go to the scene's pipeline.
int readAheadThreadsOf(int threads) {
  if (threads < READ_AHEAD_THREADS) return 0;
  return std::clamp((threads - 1) / 3, 1, DotReadAhead::MAX_CONVERTERS);
}

// A mesh's stream formats nothing: its blocks are bytes its workers only
// place in the file, and a mesh's own threads (its lanes and zone workers)
// stop growing at this count. More would only hold blocks in memory, about
// 1.4 MiB each, and take a --threads 64 run past 32 MiB.
constexpr int MESH_STREAM_THREADS = 8;

// The threads the scene's stream is given, its caller's among them.
int streamThreadsOf(const OutputForm& form, int threads) {
  const int stream = threads - readAheadThreadsOf(threads);
  return form.binary ? std::min(stream, MESH_STREAM_THREADS) : stream;
}

// The validation's and the walk's running lines come to a third of the
// scene's bytes and more: from as many threads as read ahead, when they go
// to a file or a pipe (a terminal's repaints stay on this thread), a thread
// of their own writes them. Called once openScene has settled where the
// console goes.
void writeConsoleOnAThread(OutputStream& console, int threads) {
  if (readAheadThreadsOf(threads) > 0) console.writeOnAThread();
}

int refuse(OutputStream& console, std::string_view message) {
  console.write(message);
  return EXIT_FAILURE_STATUS;
}

int readError(OutputStream& console, const InputFile& file) {
  refuse(console, "\nError reading input file\nProgram aborting\n");
  tellInputFailure(console, "read", file);
  return EXIT_FAILURE_STATUS;
}

int inputChanged(OutputStream& console) {
  return refuse(console, "\nError: the input file changed while it was read\n");
}

int writeError(OutputStream& console) { return refuse(console, WRITE_ERROR_TEXT); }

// Opens the scene file; when it cannot be opened, says so with the usage
// screen after it. When the scene goes to standard output itself (`/o
// /dev/stdout` into a pipe), the console goes to standard error, or nowhere
// if that is the scene too.
bool openScene(SceneFile& scene, const std::string& outputName, OutputStream& console) {
  errno = 0;
  if (scene.open(outputName)) {
    if (scene.sharesStandardOutput()) {
      struct stat sceneFile {};
      struct stat error {};
      if (::fstat(scene.stream().descriptor(), &sceneFile) == 0 && ::fstat(2, &error) == 0 &&
          sceneFile.st_dev == error.st_dev && sceneFile.st_ino == error.st_ino) {
        console.discard();
      } else {
        console.sendTo(2);
      }
    }
    return true;
  }
  const int reason = errno;
  console.write("\nError occurred opening output file\n");
  showUsage(console);
  tellFileFailure(console, "open", outputName,
                  reason != 0 ? std::strerror(reason) : "no file can be made by that name");
  return false;
}

// Handles every parse outcome except acceptance; returns the exit status.
int stopParsing(ParseOutcome outcome, const LongOption* refused, OutputStream& console) {
  if (outcome == ParseOutcome::HELP) {
    showHelp(console);
    return EXIT_NORMAL;
  }
  if (outcome == ParseOutcome::VERSION) {
    console.write("HUVA ");
    console.write(HUVA_VERSION);
    console.write("\n");
    return EXIT_NORMAL;
  }
  if (outcome == ParseOutcome::LONG_OPTION_VALUE && refused != nullptr) {
    return refuse(console, longOptionRefusal(*refused));
  }
  if (std::string_view text = refusalText(outcome); !text.empty()) return refuse(console, text);
  showUsage(console);
  return EXIT_FAILURE_STATUS;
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
                                           const std::string& inputName, const TraceChoices& trace,
                                           OutputStream& console) {
  reportReading(kind, inputName, console);
  ConvertedInput model;
  ConversionProblems problems;
  bool converted;
  try {
    struct stat file {};
    std::uint64_t size = ::fstat(in.descriptor(), &file) == 0 && S_ISREG(file.st_mode)
                             ? static_cast<std::uint64_t>(file.st_size)
                             : 0;
    // The options passed the atom radius as a decimal text, which the dot
    // file takes as it stands.
    converted = convertInput(kind, in, inputName, trace, size, model, problems);
  } catch (const std::bad_alloc&) {
    console.write("\n");
    console.write(MEMORY_ERROR_TEXT);
    return std::nullopt;
  }
  if (!converted && model.readError) {
    readError(console, in);
    return std::nullopt;
  }
  if (!converted) {
    reportProblems(problems, console);
    return std::nullopt;
  }
  reportConverted(kind, model, console);
  return ConvertedSource{StringLineSource(std::move(model.dots)), std::move(model.strandKeys)};
}

// --threads, or the cores this process may run on, at most 8.
int threadsOf(const Options& options) {
  if (options.threads != 0) return options.threads;
  cpu_set_t usable;
  CPU_ZERO(&usable);
  const int cores = ::sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
  return std::clamp(cores, 1, 8);
}

ValidationChoices validationChoicesOf(const SceneSettings& settings, int threads) {
  ValidationChoices choices;
  choices.multipleComposites = settings.multipleComposites;
  choices.sizes = settings.sizes;
  choices.threads = threads;
  return choices;
}

// The converted text passes the dot-file checks by its making; they run on
// it all the same, their running lines kept from the console, which shows
// them only if the text fails. Returns what they learned when it passes.
std::optional<DotFileFacts> passesDotChecks(StringLineSource& text, const SceneSettings& settings,
                                            int threads, OutputStream& console) {
  OutputStream checks = OutputStream::inMemory();
  ValidationChoices choices = validationChoicesOf(settings, threads);
  choices.multipleComposites = true;
  DotFileFacts facts;
  if (validateDotFile(text, "(converted input)", choices, checks, facts) == Validation::PASSED) {
    return facts;
  }
  checks.flush();
  console.write(checks.contents());
  return std::nullopt;
}

// Writes the model of `source`, validated (what it learned: `facts`) and
// rewound, into `scene` and puts the scene in place. `watched`, when given,
// tells after a failed read whether the input changed meanwhile, and
// `stamped` how the file stood before the validation read it.
int writeModel(LineSource& source, const DotFileFacts& facts, const UnchangedInput* watched,
               const std::optional<InputFile::Stamp>& stamped, const SceneSettings& settings,
               const OutputForm& form, const std::string& outputName, InputFile& file,
               SceneFile& scene, int threads, OutputStream& console) {
  if (!scene.begin()) return writeError(console);
  // The walk stays on this thread and makes every decision; the others
  // format its numbers and write the scene, in order, and from three
  // threads on some of them read the walk's dots ahead of it.
  const int readAhead = readAheadThreadsOf(threads);
  scene.stream().useThreads(streamThreadsOf(form, threads), form.binary);

  console.write("\n     Generating output file: ");
  console.write(outputName);
  // A file written since the validation read it is refused before the walk
  // shows anything of it; one written unseen is caught at the walk's end.
  if (stamped && file.stamp() != stamped) return inputChanged(console);
  std::unique_ptr<SceneWriter> writer = form.make(settings, scene.stream());
  writeConsoleOnAThread(console, threads);
  try {
    if (writeChain(source, facts.lineSize, settings, *writer, console, readAhead, &facts) ==
        ChainResult::READ_ERROR) {
      return watched && watched->changed() ? inputChanged(console) : readError(console, file);
    }
  } catch (const FormRefusal& refusal) {
    // A model beyond its form's limits is refused before any byte of it is
    // written; like every failure, it leaves no scene file behind.
    return refuse(console, refusal.message);
  }
  // The last defence: a number no validated line can give.
  if (scene.stream().nonFiniteNumbers() != 0) return inputChanged(console);

  file.close();
  if (!scene.commit()) return writeError(console);
  console.write("\n     Thank you for using HUVA!\n");
  return EXIT_NORMAL;
}

// The label of every strand of a converted input: an SWC section's type
// name, a protein strand's chain (a blank chain gives the strand's number),
// followed by "_N" where N counts the strands of one label that has several.
std::vector<std::string> strandLabelsOf(InputKind kind, const std::vector<std::string>& keys) {
  std::vector<std::string> labels;
  labels.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (kind == InputKind::SWC) {
      labels.push_back(swcTypeName(keys[i]));
    } else {
      labels.push_back(keys[i].empty() ? std::to_string(i + 1) : keys[i]);
    }
  }
  // A strand named by its number is never numbered again.
  auto named = [&](std::size_t i) { return kind == InputKind::SWC || !keys[i].empty(); };
  std::unordered_map<std::string, std::int64_t> total, counted;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (named(i)) ++total[labels[i]];
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!named(i) || total[labels[i]] < 2) continue;
    const std::int64_t n = ++counted[labels[i]];
    labels[i] += '_';
    labels[i] += std::to_string(n);
  }
  return labels;
}

// How a PDB or mmCIF input is traced: the long options' choices, with the
// radius /a gives.
TraceChoices traceChoicesOf(const Options& options) {
  TraceChoices trace = options.trace;
  trace.atomRadius = options.atomRadius;
  return trace;
}

// A PDB, mmCIF or SWC input: read once, then the model is written from the
// converted text. The output is opened only after the file has been read
// and found sound, so a faulty file leaves no output behind.
int convertAndWrite(InputKind kind, InputFile& file, const Options& options,
                    const std::string& inputName, const std::string& outputName,
                    SceneSettings& settings, const OutputForm& form, OutputStream& console) {
  std::optional<ConvertedSource> converted =
      convertFile(kind, file, inputName, traceChoicesOf(options), console);
  if (!converted) return EXIT_FAILURE_STATUS;
  const int threads = threadsOf(options);
  std::optional<DotFileFacts> facts = passesDotChecks(converted->text, settings, threads, console);
  if (!facts) return EXIT_FAILURE_STATUS;
  // Strands of these inputs stand apart: no connector joins two chains,
  // the two sides of a gap or two sections of a tree.
  settings.multipleComposites = true;
  // An SWC section's colour key is its type, a protein strand's its chain.
  settings.strandColourKeys = numberedColourKeys(
      converted->strandKeys,
      kind == InputKind::SWC ? KeyNumbering::DIGITS : KeyNumbering::FIRST_APPEARANCE);
  settings.strandLabels = strandLabelsOf(kind, converted->strandKeys);
  SceneFile scene;
  if (!openScene(scene, outputName, console)) return EXIT_FAILURE_STATUS;
  return writeModel(converted->text, *facts, nullptr, std::nullopt, settings, form, outputName,
                    file, scene, threads, console);
}

}  // namespace

int runHuva(const std::vector<std::string>& args, OutputStream& console) {
  Options options;
  if (!args.empty()) {
    ParseOutcome outcome = parseOptions(args, options);
    if (outcome != ParseOutcome::ACCEPTED)
      return stopParsing(outcome, options.refusedLongOption, console);
  }
  SceneSettings& settings = options.scene;
  settings.objectName = options.objectNameArg.value_or(std::string(DEFAULT_OBJECT_NAME));
  const std::string inputName = options.inputNameArg.value_or(std::string(DEFAULT_INPUT_NAME));
  const std::string outputName = options.outputNameArg.value_or(std::string(DEFAULT_OUTPUT_NAME));
  if (settings.precision == PRECISION_UNSET) settings.precision = DEFAULT_PRECISION;
  if (const OutputForm* chosen = formForOutputName(outputName)) settings.form = chosen->name;
  const OutputForm& form = formNamed(settings.form);

  if (!settings.quiet) showBanner(console);

  InputFile file;
  if (!file.open(inputName)) {
    console.write("\nError occurred opening input file\n");
    showUsage(console);
    tellInputFailure(console, "open", file);
    return EXIT_FAILURE_STATUS;
  }
  if (refuseConsoleIntoInput(file, console)) return EXIT_FAILURE_STATUS;
  // The output must never take the input's place.
  if (isSameFile(file, outputName)) {
    return refuse(console, "\nError: the output file is the input file\n");
  }
  switch (file.prepare()) {
    case InputFile::Preparation::READ_FAILED:
      return readError(console, file);
    case InputFile::Preparation::GZIP_WITHOUT_ZLIB:
      return refuse(console,
                    "\nSorry, the input file is compressed with gzip, and this HUVA was built "
                    "without zlib to read it: decompress it first (gunzip)\n");
    case InputFile::Preparation::READY:
      break;
  }
  InputKind kind = chosenInputKind(options);
  if (kind != InputKind::DOTS) {
    return convertAndWrite(kind, file, options, inputName, outputName, settings, form, console);
  }
  // Until `commit`, a failure on any path (a return, a thrown bad_alloc)
  // leaves an existing output as it was.
  SceneFile scene;
  if (!openScene(scene, outputName, console)) return EXIT_FAILURE_STATUS;
  const int threads = threadsOf(options);
  writeConsoleOnAThread(console, threads);

  // The validation reads the file once and learns what the walk needs of
  // it; every pass after it must read what it read.
  const std::optional<InputFile::Stamp> stamped = file.stamp();
  DotFileFacts facts;
  switch (validateDotFile(file, inputName, validationChoicesOf(settings, threads), console,
                          facts)) {
    case Validation::FAILED:
      tellLookalike(console, file);
      return EXIT_FAILURE_STATUS;
    case Validation::READ_ERROR:
      return readError(console, file);
    case Validation::PASSED:
      break;
  }
  UnchangedInput in(file);
  in.expect(facts.lines);
  return writeModel(in, facts, &in, stamped, settings, form, outputName, file, scene, threads,
                    console);
}

}  // namespace huva
