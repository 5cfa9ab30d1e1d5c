// The three examples side by side, as the README shows them. Convert the
// dot files first (see the README), then render from this folder:
//   povray +Irender.pov +Orender.png +W480 +H270 +A -D
#version 3.7;
global_settings { assumed_gamma 1.0 }

camera {
  location <0, 7, -25>
  look_at <0, 3.6, 0>
  right x * image_width / image_height
  angle 50
}
light_source { <-30, 40, -35> color rgb 1.0 }
light_source { <25, 15, -30> color rgb 0.35 shadowless }
background { color rgb <0.78, 0.84, 0.90> }
plane {
  y, -0.01
  pigment { checker color rgb 0.92 color rgb 0.80 scale 2 }
  finish { diffuse 0.8 ambient 0.05 }
}

#include "helix.inc"
#include "knot.inc"
#include "tree.inc"

object { Helix scale 0.6 rotate <0, 20, 0> translate <-8.5, 0, 0> }
object { Knot rotate <-15, 0, 0> translate <0, 4.6, 1> }
object { Tree scale 1.15 rotate <0, -20, 0> translate <8.5, 0, 0> }
