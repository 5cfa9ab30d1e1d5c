# The C-alpha trace of a PDB file as a dot file, written without HUVA's
# code for the program tests to compare with: atom CA of the amino-acid
# residues of the first model, the first alternate location of a residue
# only; a blank line where the chain changes, after a TER record, or where
# the residue numbers jump. Usage: awk -v radius=1.9 -f calpha_trace.awk FILE
BEGIN {
  n = split("ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL " \
            "UNK ASX GLX SEC PYL MSE SEP TPO PTR HYP MLY M3L CSO CSD CME OCS KCX LLP PCA CSS " \
            "HYL NLE HID HIE HIP HSD HSE HSP CYX CYM ASH GLH LYN ARN", names, " ")
  for (i = 1; i <= n; i++) amino[names[i]] = 1
  if (radius == "") radius = "1.9"
}
{ sub(/\r$/, "") }
/^ENDMDL/ || /^END *$/ { exit }
/^TER/ { ter = 1; next }
/^ATOM  / || /^HETATM/ {
  name = substr($0, 13, 4); gsub(/ /, "", name)
  residue = toupper(substr($0, 18, 3)); gsub(/ /, "", residue)
  if (name != "CA" || !(residue in amino)) next
  chain = substr($0, 22, 1); number = substr($0, 23, 4) + 0; insertion = substr($0, 27, 1)
  if (seen && chain == lastChain && number == lastNumber && insertion == lastInsertion) next
  if (seen && (chain != lastChain || ter || (number != lastNumber && number != lastNumber + 1)))
    print ""
  x = substr($0, 31, 8); y = substr($0, 39, 8); z = substr($0, 47, 8)
  gsub(/ /, "", x); gsub(/ /, "", y); gsub(/ /, "", z)
  print x, y, z, radius
  seen = 1; ter = 0
  lastChain = chain; lastNumber = number; lastInsertion = insertion
}
