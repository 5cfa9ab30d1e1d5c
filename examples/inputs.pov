// A protein and a neuron, as the README shows them: the C-alpha trace of
// HIV-1 protease (1hpv.pdb, its two chains) and a small SWC neuron.
// Convert them first (see the README), then render from this folder:
//   povray +Iinputs.pov +Oinputs.png +W480 +H270 +A -D
#version 3.7;
global_settings { assumed_gamma 1.0 }

camera {
  location <0, 0, -165>
  look_at <0, 0, 0>
  right x * image_width / image_height
  angle 40
}
light_source { <-60, 80, -100> color rgb 1.0 }
light_source { <60, 20, -80> color rgb 0.35 shadowless }
background { color rgb <0.78, 0.84, 0.90> }

#declare YourTexture =
  texture { pigment { color rgb <0.80, 0.45, 0.25> } finish { diffuse 0.7 specular 0.4 roughness 0.02 } }
#include "protease.inc"
#undef YourTexture
#declare YourTexture =
  texture { pigment { color rgb <0.30, 0.55, 0.75> } finish { diffuse 0.7 specular 0.4 roughness 0.02 } }
#include "neuron.inc"

// The protein's centre is about <11.8, 22.3, 8.8>; the neuron's <0, 6.5, 1.5>.
object { Protease translate <-11.8, -22.3, -8.8> rotate <0, 30, 0> translate <-28, 0, 0> }
object { Neuron translate <0, -6.5, -1.5> scale 0.8 rotate <0, -20, 0> translate <30, 3, 0> }
