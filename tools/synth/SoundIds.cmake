# The ids of the sounds pondra_synth writes (one <id>.wav each); the desktop
# build and the browser build's Opus step both list them from here.
set(pondra_sound_ids
  title matching driving
  button button_main button_cancel button_toggle
  matching_grab matching_correct matching_complete
  driving_speedup driving_collide driving_collide_l
  driving_horn_s driving_horn_m driving_horn_l)
