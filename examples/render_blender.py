# The three examples side by side in Blender, from their .glb files, as
# render.pov shows them in POV-Ray. Convert the dot files first (see the
# README), then render from this folder with the system's Python first on
# PATH (Blender's Python modules are the system's):
#   PATH=/usr/bin:/bin:$PATH blender -b -P render_blender.py
#
# POV-Ray's frame is left-handed, glTF's right-handed: the same numbers seen
# by POV-Ray are the mirror image of what glTF shows. The objects, camera and
# lights below are therefore placed mirrored in z (glTF's frame), so that the
# picture is the one render.pov makes, not its mirror image.
import math
import os

import numpy

if not hasattr(numpy, "bool"):
    numpy.bool = bool  # the glTF importer of Blender 3.4 still asks for it

import bpy
from mathutils import Matrix, Vector

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "render_blender.png")

# glTF (x, y, z) is Blender (x, -z, y); the mirror of POV-Ray's frame negates z.
TO_BLENDER = Matrix(((1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))
MIRROR = Matrix.Scale(-1, 4, Vector((0, 0, 1)))


def place(point):
    """A POV-Ray point of render.pov as a Blender location."""
    return (TO_BLENDER @ MIRROR @ Vector((*point, 1))).to_3d()


def pov_transform(scale=1.0, rotate=(0, 0, 0), translate=(0, 0, 0)):
    """POV-Ray's `scale s rotate <x, y, z> translate t`, as a glTF-frame matrix."""
    m = Matrix.Scale(scale, 4)
    for axis, degrees in zip("XYZ", rotate):
        m = Matrix.Rotation(math.radians(degrees), 4, axis) @ m
    return Matrix.Translation(Vector(translate)) @ m


bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

# The three models, each moved as in render.pov.
for name, transform in (
    ("Helix", pov_transform(0.6, (0, 20, 0), (-8.5, 0, 0))),
    ("Knot", pov_transform(1.0, (-15, 0, 0), (0, 4.6, 1))),
    ("Tree", pov_transform(1.15, (0, -20, 0), (8.5, 0, 0))),
):
    before = set(bpy.data.objects)
    bpy.ops.import_scene.gltf(filepath=os.path.join(HERE, name.lower() + ".glb"))
    imported = set(bpy.data.objects) - before
    for obj in imported:
        if obj.type in {"CAMERA", "LIGHT"}:  # each file's own view; one is set below
            bpy.data.objects.remove(obj)
    root = bpy.data.objects[name]
    root.matrix_world = TO_BLENDER @ MIRROR @ transform @ TO_BLENDER.inverted() @ root.matrix_world

# The floor: a checker of two greys, two units a square.
bpy.ops.mesh.primitive_plane_add(size=200, location=(0, 0, -0.01))
floor = bpy.context.object
material = bpy.data.materials.new("Floor")
material.use_nodes = True
nodes = material.node_tree.nodes
checker = nodes.new("ShaderNodeTexChecker")
checker.inputs["Color1"].default_value = (0.92, 0.92, 0.92, 1)
checker.inputs["Color2"].default_value = (0.80, 0.80, 0.80, 1)
checker.inputs["Scale"].default_value = 50  # 200 units / 50 = 4 units a pair of squares
material.node_tree.links.new(checker.outputs["Color"],
                             nodes["Principled BSDF"].inputs["Base Color"])
nodes["Principled BSDF"].inputs["Roughness"].default_value = 0.9
floor.data.materials.append(material)

# Camera and lights of render.pov.
camera_data = bpy.data.cameras.new("Camera")
camera_data.sensor_fit = "HORIZONTAL"
camera_data.angle = math.radians(50)
camera = bpy.data.objects.new("Camera", camera_data)
scene.collection.objects.link(camera)
camera.location = place((0, 7, -25))
camera.rotation_euler = (place((0, 3.6, 0)) - camera.location).to_track_quat("-Z", "Y").to_euler()
scene.camera = camera

for name, at, strength in (("Key", (-30, 40, -35), 1.0), ("Fill", (25, 15, -30), 0.35)):
    light_data = bpy.data.lights.new(name, "SUN")
    light_data.energy = strength
    light = bpy.data.objects.new(name, light_data)
    scene.collection.objects.link(light)
    light.rotation_euler = (-place(at)).to_track_quat("-Z", "Y").to_euler()

world = bpy.data.worlds.new("World")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.78, 0.84, 0.90, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.35
scene.world = world

scene.view_settings.view_transform = "Standard"  # colours as given, not Filmic's
scene.render.engine = "CYCLES"
scene.cycles.samples = 48
scene.cycles.use_denoising = False  # Debian's Blender has no OpenImageDenoise
scene.render.resolution_x = 480
scene.render.resolution_y = 270
scene.render.resolution_percentage = 100
scene.render.filepath = OUTPUT
bpy.ops.render.render(write_still=True)
