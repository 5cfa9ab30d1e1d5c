# Renders the silhouette of a mesh file with Blender's Cycles, from the front
# and from above, for comparison with POV-Ray's picture of the same dots.
#
#   blender -b --factory-startup -P silhouette.py -- MESH PREFIX CX CY CZ FRONT TOP DISTANCE
#
# MESH is a .glb, .ply or .stl file; PREFIX-front.ppm and PREFIX-top.ppm are
# written, 320 x 240 binary PPM pictures, white where the model covers the
# pixel (alpha of one half or more) and black elsewhere. CX CY CZ, WIDTH and
# DISTANCE are in the mesh file's own coordinates (the dot file's numbers):
# the orthographic view is WIDTH wide around the centre, and the camera
# stands DISTANCE away from it, towards -Z for the front view and towards +Y
# for the view from above.
#
# The camera is placed with the same numbers a POV-Ray scene would use
# (location, looking direction and up), but this frame is right-handed and
# POV-Ray's is left-handed: the picture made here is the mirror image,
# left for right, of POV-Ray's. The comparison mirrors it back.
import math
import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Before bpy: it mends numpy for the glTF importer.
from blender_setup import render_settings, rendered_rgba, write_ppm  # noqa: E402

import bpy  # noqa: E402
from mathutils import Matrix, Vector  # noqa: E402


def fail(message):
    print("silhouette.py: " + message, file=sys.stderr)
    sys.exit(1)


def to_blender(x, y, z):
    """A point of the mesh file (y up) in Blender's frame (z up): the turn
    the glTF importer makes, and the one given here to PLY and STL objects."""
    return Vector((x, -z, y))


def import_mesh(path):
    lower = path.lower()
    before = set(bpy.data.objects)
    if lower.endswith(".glb"):
        result = bpy.ops.import_scene.gltf(filepath=path)
    elif lower.endswith(".ply"):
        result = bpy.ops.import_mesh.ply(filepath=path)
    elif lower.endswith(".stl"):
        result = bpy.ops.import_mesh.stl(filepath=path)
    else:
        fail("not a .glb, .ply or .stl file: " + path)
    if "FINISHED" not in result:
        fail("the importer did not finish: " + path)
    added = [o for o in bpy.data.objects if o not in before]
    if not lower.endswith(".glb"):
        # PLY and STL keep the file's coordinates: turn them as glTF's are.
        for o in added:
            o.rotation_euler = (math.pi / 2, 0.0, 0.0)
    return added


def camera_matrix(location, looking, up):
    """A camera at `location` looking along `looking` with `up` up, all in
    Blender's frame. A Blender camera looks along its -Z, with +Y up."""
    back = -looking.normalized()
    up = up.normalized()
    right = up.cross(back)
    m = Matrix.Identity(4)
    for row in range(3):
        m[row][0], m[row][1], m[row][2], m[row][3] = right[row], up[row], back[row], location[row]
    return m


def write_silhouette(png, ppm):
    covered = rendered_rgba(png, fail)[:, :, 3] >= 0.5
    write_ppm(ppm, numpy.repeat(numpy.where(covered, 255, 0).astype(numpy.uint8)[:, :, None], 3, axis=2))


def main(argv):
    if len(argv) != 8:
        fail("usage: ... -- MESH PREFIX CX CY CZ FRONT TOP DISTANCE")
    mesh, prefix = argv[0], argv[1]
    cx, cy, cz, front, top, distance = (float(v) for v in argv[2:])

    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    if not import_mesh(mesh):
        print("silhouette.py: the file holds no object", file=sys.stderr)

    render_settings(scene)
    scene.cycles.samples = 1
    scene.cycles.use_adaptive_sampling = False
    scene.cycles.max_bounces = 0
    # A narrow pixel filter: each pixel is sampled at its centre, as POV-Ray
    # does without antialiasing, so that the alpha is all or nothing.
    scene.cycles.filter_width = 0.01

    data = bpy.data.cameras.new("Silhouette")
    data.type = "ORTHO"
    data.sensor_fit = "HORIZONTAL"
    data.clip_start = distance * 1e-3
    data.clip_end = distance * 4.0
    camera = bpy.data.objects.new("Silhouette", data)
    scene.collection.objects.link(camera)
    scene.camera = camera

    centre = to_blender(cx, cy, cz)
    views = {
        # name: (looking direction, up, width), in the mesh file's frame
        "front": ((0.0, 0.0, 1.0), (0.0, 1.0, 0.0), front),
        "top": ((0.0, -1.0, 0.0), (0.0, 0.0, 1.0), top),
    }
    for name, (looking, up, width) in views.items():
        looking, up = to_blender(*looking), to_blender(*up)
        data.ortho_scale = width  # across the picture, its wider side
        camera.matrix_world = camera_matrix(centre - distance * looking, looking, up)
        png = "%s-%s.png" % (prefix, name)
        scene.render.filepath = png
        bpy.ops.render.render(write_still=True)
        write_silhouette(png, "%s-%s.ppm" % (prefix, name))


main(sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else [])
