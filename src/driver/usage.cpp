/*
 * Prints the usage screen from fixed text, and the help screen as that same text followed by
 * entries from the tables of output forms and long options, so a new table entry shows up without
 * a change here. Entries open with a newline instead of ending with one, and the last literal of
 * each screen closes its final line.
 */
#include "driver/usage.h"

#include "driver/long_options.h"
#include "forms/registry.h"

namespace huva {

void showUsage(OutputStream& console) {
  console.write(
      "\nSyntax: HUVA [options]"
      "\nOptions:"
      "\n"
      "\ninfile     --- default name = huva.huv"
      "\noutfile    --- default name = huva.pov"
      "\nobjectname --- default name = YourThing"
      "\n/s         --- use optimized Spheres instead of quadric spheres"
      "\n/d         --- do not include #declared connectors in output"
      "\n/c         --- Connect 1st and last dots"
      "\n/m         --- create multiple autonomous composites"
      "\n/#         --- precision value of output - default = 6 decimal places"
      "\n/f#        --- bounding Fudge factor - default = 0 % of primary bound value"
      "\n/v         --- generate Vivid output instead of PoVRAY"
      "\n               this option will cause HUVA to ignore PoVRAY-specific options"
      "\n/x         --- generate PolyRay output instead of PoVRAY"
      "\n/p         --- generate sPheres only"
      "\n/t         --- generate connecTors only"
      "\n/b         --- include bounding summary in output"
      "\n/c1        --- force use of cylindrical connectors only"
      "\n/sc        --- add pre-texture-application transforms"
      "\n");
}

void showHelp(OutputStream& console) {
  // The usage text ends in a newline, so the one that opens the next write leaves a blank line
  // between them.
  showUsage(console);
  console.write("\nAlso:");
  for (const OutputForm& form : outputForms()) {
    // Skipped before its newline is written, so a form without help text leaves no gap in the
    // list.
    if (form.helpLine.empty()) continue;
    console.write("\n");
    console.write(form.helpLine);
  }
  // The ranges and defaults are plain text here and have to be kept in step with the code that
  // applies them.
  console.write(
      "\n/w         --- generate a complete POV-Ray 3.7 scene (implies /u)"
      "\n/e         --- give every strand a colour of its own (/u or /w)"
      "\n/j         --- merge instead of union, for see-through tubes (/u or /w)"
      "\n/r#        --- mesh fineness: segments around every circle, 3 to 256 - default = 24"
      "\n/a#        --- Atom radius of PDB and mmCIF traces - default = 1.0"
      "\n/h, /?     --- show this help"
      "\n--version  --- show the version");
  for (const LongOption& option : longOptions()) {
    console.write("\n");
    console.write(option.help);
  }
  console.write(
      "\nInputs by the input file's name (any case), their strands apart as under /m:"
      "\n.pdb, .ent --- PDB file: the C-alpha trace, a strand per chain"
      "\n.cif, .mmcif - PDBx/mmCIF file: the C-alpha trace, a strand per chain"
      "\n.swc       --- SWC neuron: a strand per unbranched section of the tree"
      "\n");
}

}  // namespace huva
