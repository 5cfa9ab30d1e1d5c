# The wireframe of one joint, before and after the skin: on the left the
# closed parts HUVA writes with /p and /t together (a sphere for every dot
# and a capped cone for every connector, each its own shell), on the right
# the one skin it writes by default. The surfaces are half clear, so the
# triangles inside the solid show. From this folder, with huva and POV-Ray
# 3.7 on PATH:
#
#   python3 joint_wireframe.py joint_wireframe.png
import os
import struct
import subprocess
import sys
import tempfile

DOTS = "0 0 0 1\n3.2 0 0 0.7\n4.2 2.4 0 0.9\n"
FINENESS = "12"


def read_ply(path):
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    vertices = faces = 0
    vertex_bytes = 0
    for line in data[:end].decode().splitlines():
        words = line.split()
        if words[:2] == ["element", "vertex"]:
            vertices = int(words[2])
        elif words[:2] == ["element", "face"]:
            faces = int(words[2])
        elif words[:1] == ["property"] and words[1] != "list":
            vertex_bytes += {"float": 4, "uchar": 1}[words[1]]
    at = end
    positions = []
    for _ in range(vertices):
        positions.append(struct.unpack_from("<3f", data, at))
        at += vertex_bytes
    triangles = []
    for _ in range(faces):
        triangles.append(struct.unpack_from("<3I", data, at + 1))
        at += 13
    return positions, triangles


def pov_mesh(positions, triangles, shift, colour):
    v = lambda p: "<%.5f,%.5f,%.5f>" % (p[0] + shift, p[1], p[2])
    out = ["mesh2 { vertex_vectors { %d" % len(positions)]
    out += ["," + v(p) for p in positions]
    out.append("} face_indices { %d" % len(triangles))
    out += [",<%d,%d,%d>" % t for t in triangles]
    out.append("} texture { pigment { color rgbf <%s, 0.55> } finish { ambient 0.35 diffuse 0.6 } } }" % colour)
    edges = set()
    for t in triangles:
        for i in range(3):
            a, b = t[i], t[(i + 1) % 3]
            edges.add((min(a, b), max(a, b)))
    for a, b in edges:
        if positions[a] != positions[b]:
            out.append("cylinder { %s, %s, 0.011 pigment { color rgb 0.08 } }" % (v(positions[a]), v(positions[b])))
    return "\n".join(out)


def main():
    picture = sys.argv[1]
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "joint.huv"), "w") as f:
        f.write(DOTS)
    parts = []
    for name, args in (("spheres", ["/p"]), ("connectors", ["/t"]), ("skin", [])):
        subprocess.run(["huva", "/^", "/i", "joint.huv", "/o", name + ".ply", "/r", FINENESS] + args,
                       cwd=work, check=True, stdout=subprocess.DEVNULL)
        parts.append(read_ply(os.path.join(work, name + ".ply")))
    scene = ["#version 3.7;", "global_settings { assumed_gamma 1.0 }",
             "background { color rgb 1 }",
             "camera { orthographic location <5.55, 1.15, -20> look_at <5.55, 1.15, 0> right x * 14 up y * 4.9 }",
             "light_source { <-20, 30, -40> color rgb 1.2 }"]
    scene.append(pov_mesh(*parts[0], 0.0, "0.85, 0.65, 0.3"))
    scene.append(pov_mesh(*parts[1], 0.0, "0.85, 0.65, 0.3"))
    scene.append(pov_mesh(*parts[2], 7.0, "0.85, 0.65, 0.3"))
    with open(os.path.join(work, "joint.pov"), "w") as f:
        f.write("\n".join(scene) + "\n")
    subprocess.run(["povray", "-D", "+A0.1", "+W1260", "+H440", "+Ijoint.pov", "+O" + os.path.abspath(picture)],
                   cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


main()
