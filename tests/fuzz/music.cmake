# The music file's load path, fed whole files from memory: the completeness
# check, then libopenmpt's decoder and a stretch of looped playback.
orb_fuzz_target(music FuzzModule.cpp orb_midas PkgConfig::OPENMPT)
orb_fuzz_seeds(music ModuleSeeds.cpp orb_test_modules orb_xmwriter)
