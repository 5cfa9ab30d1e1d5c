# The three examples side by side, rendered by Blender's Cycles from HUVA's
# binary glTF files, as examples/render.pov renders them in POV-Ray. Convert
# the dot files first (see the README), then from this folder:
#
#   blender -b --factory-startup -P render_blender.py -- \
#       helix.glb knot.glb tree.glb render_blender.png
#
# Every number here is render.pov's: the models' placings, the camera, the
# lights and the floor. Blender reads them in glTF's right-handed frame,
# POV-Ray in its left-handed one, where the same numbers look mirrored; so
# the whole scene, models included, is mirrored in z (in glTF's frame), and
# the picture shows what render.png shows.
#
# Blender's Python is the first python3 on PATH; where another one comes
# first, put /usr/bin first (PATH=/usr/bin:$PATH blender ...).
import math
import sys

import numpy

# The glTF importer of Blender 3.4 still uses numpy.bool, which numpy 1.24
# removed.
if "bool" not in vars(numpy):
    numpy.bool = bool

import bpy
from mathutils import Matrix, Vector

# glTF's frame (y up) in Blender's (z up), as the importer turns it.
TO_BLENDER = Matrix(((1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))
# POV-Ray's left-handed frame seen in a right-handed one: z negated.
MIRROR = Matrix.Scale(-1, 4, Vector((0, 0, 1)))


def blender_point(x, y, z):
    """A point of render.pov in Blender's frame."""
    return (TO_BLENDER @ MIRROR @ Vector((x, y, z, 1))).to_3d()


def placing(scale, rotate, translate):
    """POV-Ray's `scale s rotate <a, b, c> translate t` of a model, mirrored
    with the scene and turned into Blender's frame."""
    m = Matrix.Scale(scale, 4)
    for axis, degrees in zip("XYZ", rotate):
        m = Matrix.Rotation(math.radians(degrees), 4, axis) @ m
    m = Matrix.Translation(translate) @ m
    return TO_BLENDER @ MIRROR @ m @ TO_BLENDER.inverted()


def place(path, matrix):
    before = set(bpy.data.objects)
    if "FINISHED" not in bpy.ops.import_scene.gltf(filepath=path):
        sys.exit("cannot import " + path)
    added = [o for o in bpy.data.objects if o not in before]
    for o in added:
        # The file's own camera and light frame the model alone.
        if o.type in {"CAMERA", "LIGHT"}:
            bpy.data.objects.remove(o)
    for o in bpy.data.objects:
        if o in added and o.parent is None:
            o.matrix_world = matrix @ o.matrix_world


def look(obj, location, target):
    """Points a camera or light at `target` (Blender's frame), z up."""
    obj.location = location
    obj.rotation_euler = (target - location).to_track_quat("-Z", "Y").to_euler()


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: ... -- helix.glb knot.glb tree.glb picture.png")
    helix, knot, tree, picture = argv
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene

    place(helix, placing(0.6, (0, 20, 0), (-8.5, 0, 0)))
    place(knot, placing(1.0, (-15, 0, 0), (0, 4.6, 1)))
    place(tree, placing(1.15, (0, -20, 0), (8.5, 0, 0)))

    # The checkered floor just below y = 0, squares of two units.
    bpy.ops.mesh.primitive_plane_add(size=400, location=blender_point(0, -0.01, 0))
    floor = bpy.context.active_object
    material = bpy.data.materials.new("Floor")
    material.use_nodes = True
    nodes, links = material.node_tree.nodes, material.node_tree.links
    checker = nodes.new("ShaderNodeTexChecker")
    checker.inputs["Color1"].default_value = (0.92, 0.92, 0.92, 1)
    checker.inputs["Color2"].default_value = (0.80, 0.80, 0.80, 1)
    checker.inputs["Scale"].default_value = 0.5
    coordinates = nodes.new("ShaderNodeTexCoord")
    links.new(coordinates.outputs["Object"], checker.inputs["Vector"])
    shader = nodes["Principled BSDF"]
    links.new(checker.outputs["Color"], shader.inputs["Base Color"])
    shader.inputs["Roughness"].default_value = 0.9
    shader.inputs["Specular"].default_value = 0.1
    floor.data.materials.append(material)

    # render.pov's background colour where the camera sees the sky; a dim
    # sky light elsewhere, in place of POV-Ray's ambient.
    world = bpy.data.worlds.new("Sky")
    world.use_nodes = True
    nodes, links = world.node_tree.nodes, world.node_tree.links
    seen = nodes["Background"]
    seen.inputs["Color"].default_value = (0.78, 0.84, 0.90, 1)
    lighting = nodes.new("ShaderNodeBackground")
    lighting.inputs["Color"].default_value = (0.78, 0.84, 0.90, 1)
    lighting.inputs["Strength"].default_value = 0.15
    mix = nodes.new("ShaderNodeMixShader")
    path = nodes.new("ShaderNodeLightPath")
    links.new(path.outputs["Is Camera Ray"], mix.inputs["Fac"])
    links.new(lighting.outputs["Background"], mix.inputs[1])
    links.new(seen.outputs["Background"], mix.inputs[2])
    links.new(mix.outputs["Shader"], nodes["World Output"].inputs["Surface"])
    scene.world = world

    # The key light from render.pov's first light source, the fill from
    # its second; suns, as both stand far off.
    for name, source, strength, shadow in (("Key", (-30, 40, -35), 1.0, True),
                                           ("Fill", (25, 15, -30), 0.35, False)):
        sun = bpy.data.lights.new(name, "SUN")
        sun.energy = strength
        sun.angle = math.radians(2)
        sun.cycles.cast_shadow = shadow
        light = bpy.data.objects.new(name, sun)
        scene.collection.objects.link(light)
        look(light, blender_point(*source), blender_point(0, 0, 0))

    data = bpy.data.cameras.new("Camera")
    data.sensor_fit = "HORIZONTAL"
    data.angle = math.radians(50)
    camera = bpy.data.objects.new("Camera", data)
    scene.collection.objects.link(camera)
    look(camera, blender_point(0, 7, -25), blender_point(0, 3.6, 0))
    scene.camera = camera

    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 256
    scene.cycles.use_denoising = False  # Debian's Blender has no OpenImageDenoise
    scene.render.resolution_x, scene.render.resolution_y = 480, 270
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.view_settings.view_transform = "Standard"
    scene.render.filepath = picture
    bpy.ops.render.render(write_still=True)


main(sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else [])
