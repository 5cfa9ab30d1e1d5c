# Imports a .glb with the glTF importer at its default settings and renders
# it with the file's own camera and lights, as a user who opens the file
# sees it, for comparison with POV-Ray's picture of the complete scene (/w).
#
#   blender -b --factory-startup -P file_camera.py -- MESH PICTURE
#
# PICTURE is a 320 x 240 binary PPM: the model's pixels as rendered (the
# default view transform), and pure green (0, 255, 0) where the model does
# not cover the pixel (alpha below one half). The camera's picture is 4:3, as
# the file says: this size shows all of it.
import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Before bpy: it mends numpy for the glTF importer.
from blender_setup import render_settings, rendered_rgba, write_ppm  # noqa: E402

import bpy  # noqa: E402


def fail(message):
    print("file_camera.py: " + message, file=sys.stderr)
    sys.exit(1)


def main(argv):
    if len(argv) != 2:
        fail("usage: ... -- MESH PICTURE")
    mesh, picture = argv
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    if "FINISHED" not in bpy.ops.import_scene.gltf(filepath=mesh):
        fail("the importer did not finish: " + mesh)
    cameras = [o for o in bpy.data.objects if o.type == "CAMERA"]
    lights = [o for o in bpy.data.objects if o.type == "LIGHT"]
    if len(cameras) != 1 or not lights:
        fail("the file holds %d cameras and %d lights" % (len(cameras), len(lights)))
    scene.camera = cameras[0]

    render_settings(scene)
    scene.cycles.samples = 16
    png = picture + ".png"
    scene.render.filepath = png
    bpy.ops.render.render(write_still=True)

    rgba = rendered_rgba(png, fail)
    # The PNG holds the display's values; the loaded pixels are those values
    # as they are (an 8-bit PNG is read without a change of colour space).
    rgb = numpy.clip(numpy.rint(rgba[:, :, :3] * 255.0), 0, 255).astype(numpy.uint8)
    rgb[rgba[:, :, 3] < 0.5] = (0, 255, 0)
    write_ppm(picture, rgb)


main(sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else [])
