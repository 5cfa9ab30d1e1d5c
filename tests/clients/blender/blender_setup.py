# What the Blender scripts of the tests share: the importer's numpy fix,
# which must come before bpy is imported, the render settings of a
# transparent 320 x 240 picture, and the rendered picture read back.
import numpy

# The glTF importer of Blender 3.4 still uses numpy.bool, which numpy 1.24
# removed.
if "bool" not in vars(numpy):
    numpy.bool = bool

import bpy  # noqa: E402

WIDTH_PX, HEIGHT_PX = 320, 240


def render_settings(scene):
    """Cycles on the CPU, into a transparent 8-bit RGBA PNG of 320 x 240."""
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.use_denoising = False  # Debian's Blender has no OpenImageDenoise
    scene.render.film_transparent = True
    scene.render.resolution_x, scene.render.resolution_y = WIDTH_PX, HEIGHT_PX
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.render.image_settings.color_depth = "8"


def rendered_rgba(png, fail):
    """The picture `png` as rows of RGBA floats, top row first; `fail` is
    called with a message when it is not 320 x 240."""
    image = bpy.data.images.load(png)
    if tuple(image.size) != (WIDTH_PX, HEIGHT_PX):
        fail("unexpected picture size %r" % (tuple(image.size),))
    rgba = numpy.array(image.pixels[:], dtype=numpy.float32).reshape(HEIGHT_PX, WIDTH_PX, 4)
    bpy.data.images.remove(image)
    return rgba[::-1]  # Blender's rows run bottom to top


def write_ppm(path, rgb):
    """Rows of 8-bit RGB as a binary PPM."""
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (WIDTH_PX, HEIGHT_PX))
        out.write(rgb.tobytes())
