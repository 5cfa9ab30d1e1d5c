# The trace of a PDB file's polymer as a dot file, written without HUVA's
# code for the program tests to compare with: of every residue of the first
# model (a second MODEL record, ENDMDL or END ends it), atom CA, or P where
# it has no CA, the first alternate location only, never an atom named as
# its residue (a calcium ion); ATOM residues, and HETATM residues between
# two ATOM residues of their chain's run. A blank line where the chain
# changes, after a TER record, and where two consecutive traced atoms lie
# farther apart than 4.2 (two CA) or 7.5. Usage:
#   awk -v radius=1.0 -f calpha_trace.awk FILE
BEGIN { if (radius == "") radius = "1.0" }
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
# Ends the residue being read: an ATOM residue is traced after the HETATM
# residues waiting in its run; a HETATM residue waits.
function endResidue(   i) {
  if (!open) return
  open = 0
  if (polymer) {
    if (inRun && chain == runChain) for (i = 1; i <= waiting; i++) emit(wChain[i], wAtom[i], wLine[i])
    waiting = 0; inRun = 1; runChain = chain
    if (best != "") emit(chain, best, bestLine)
  } else if (inRun && chain == runChain && best != "") {
    waiting++; wChain[waiting] = chain; wAtom[waiting] = best; wLine[waiting] = bestLine
  }
}
function endRun() { endResidue(); waiting = 0; inRun = 0; breakNext = 1 }
function emit(c, atom, line,   x, y, z, d, limit) {
  x = trim(substr(line, 31, 8)); y = trim(substr(line, 39, 8)); z = trim(substr(line, 47, 8))
  if (seen && !breakNext && c == lastChain) {
    limit = (atom == "CA" && lastAtom == "CA") ? 4.2 : 7.5
    d = (x - lx) * (x - lx) + (y - ly) * (y - ly) + (z - lz) * (z - lz)
    if (d > limit * limit) print ""
  } else if (seen) print ""
  print x, y, z, radius
  seen = 1; breakNext = 0; lastChain = c; lastAtom = atom; lx = x; ly = y; lz = z
}
{ sub(/\r$/, "") }
/^ENDMDL/ || /^END *$/ { endRun(); exit }
/^MODEL / { endRun(); if (begun) exit; begun = 1; next }
/^TER/ { endRun(); next }
/^ATOM  / || /^HETATM/ {
  begun = 1
  key = substr($0, 22, 6)
  if (!open || key != residueKey) {
    endResidue()
    open = 1; residueKey = key; chain = trim(substr($0, 22, 1)); polymer = 0; best = ""
  }
  if (/^ATOM  /) polymer = 1
  name = trim(substr($0, 13, 4))
  if (name == toupper(trim(substr($0, 18, 3)))) next
  if (name == "CA" && best != "CA") { best = "CA"; bestLine = $0 }
  else if (name == "P" && best == "") { best = "P"; bestLine = $0 }
}
END { endRun() }
